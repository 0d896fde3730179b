# One shared precompiled header for Qt and the standard library; each library reuses it
# so a 2-core machine compiles those headers once.
set(LUMETRA_PCH_HEADERS
  <algorithm> <functional> <map> <memory> <optional> <string> <vector> <unordered_map>
  <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QVariant> <QtCore/QPointer>
  <QtCore/QTimer> <QtWidgets/QWidget>)
set(LUMETRA_PCH_LINKS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core nlohmann_json::nlohmann_json)
# The test programs, stand-ins and benchmarks parse their own trusted texts with the library.
add_library(lumetra_pch STATIC "${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp")
target_link_libraries(lumetra_pch PUBLIC ${LUMETRA_PCH_LINKS})
target_precompile_headers(lumetra_pch PUBLIC ${LUMETRA_PCH_HEADERS} <nlohmann/json.hpp>)
# The product's units (app/ and foundation/) get a second one that ends with the header taking the
# library's unbounded JSON readers away, so no spelling of them compiles there.
add_library(lumetra_product_pch STATIC "${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp")
target_link_libraries(lumetra_product_pch PUBLIC ${LUMETRA_PCH_LINKS})
target_precompile_headers(lumetra_product_pch PUBLIC ${LUMETRA_PCH_HEADERS}
                          "${PROJECT_SOURCE_DIR}/cmake/bounded_json_only.h")

# Whether `path` is `base` or lies below it. Paths are compared as paths, never as patterns: a checkout
# may sit in a folder named "C++" or "x+y", which a regular expression reads as something else.
function(lumetra_path_is_under path base out)
  cmake_path(IS_PREFIX base "${path}" NORMALIZE under)
  set(${out} ${under} PARENT_SCOPE)
endfunction()

# Whether `path` lies in the product's code: below app/ or foundation/ of this checkout.
function(lumetra_path_is_product path out)
  lumetra_path_is_under("${path}" "${PROJECT_SOURCE_DIR}/app" in_app)
  lumetra_path_is_under("${path}" "${PROJECT_SOURCE_DIR}/foundation" in_foundation)
  if(in_app OR in_foundation)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# The precompiled header for a target defined in `dir`: the product's below app/ and foundation/.
function(lumetra_pch_for dir out)
  lumetra_path_is_product("${dir}" product)
  if(product)
    set(${out} lumetra_product_pch PARENT_SCOPE)
  else()
    set(${out} lumetra_pch PARENT_SCOPE)
  endif()
endfunction()

# AUTOMOC looks at a target's sources and the headers beside them. A target with no Qt meta-object
# there still got a moc step and an empty compile unit that loads the whole precompiled header (about
# 4 s of a core each, for some hundred targets), so it is switched off for such targets.
function(lumetra_moc_only_where_needed target)
  foreach(src ${ARGN})
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(dir "${abs}" DIRECTORY)
    get_filename_component(stem "${abs}" NAME_WLE)
    foreach(file "${abs}" "${dir}/${stem}.h" "${dir}/${stem}_p.h")
      if(EXISTS "${file}")
        file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA" LIMIT_COUNT 1)
        if(hits)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# lumetra_library(name SOURCES ... DEPS ...): a static library for one foundation folder or app area.
function(lumetra_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  lumetra_moc_only_where_needed(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  lumetra_pch_for("${CMAKE_CURRENT_SOURCE_DIR}" pch)
  target_precompile_headers(${name} REUSE_FROM ${pch})
endfunction()

# LeakSanitizer in the sanitised test programs (testing/test_main runs its check before the program's
# quick exit), with the leaks of system libraries in cmake/lsan.supp left out. Off by default: tests
# that end while a request or a launched task still waits leave its coroutine frame behind, which it
# reports as a leak of ours.
option(LUMETRA_LEAK_CHECK "Run LeakSanitizer in the sanitised test programs" OFF)
if(LUMETRA_SANITIZE AND LUMETRA_LEAK_CHECK)
  set(LUMETRA_TEST_LEAK_OPTIONS
      "ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
else()
  set(LUMETRA_TEST_LEAK_OPTIONS "ASAN_OPTIONS=detect_leaks=0")
endif()

# lumetra_test(name [E2E] SOURCES ... DEPS ... [LOCK resource]): one GoogleTest program run by CTest
# on the offscreen platform in a temporary home. E2E marks a program that drives the real executable: it
# carries the label the optimised tree of scripts/test.sh runs, whatever its name.
function(lumetra_test name)
  cmake_parse_arguments(ARG "E2E" "LOCK;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  # A program under tests/e2e or named as one without the flag would drop out of the optimised run.
  lumetra_path_is_under("${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests/e2e" in_e2e_folder)
  if(NOT ARG_E2E AND (name MATCHES "^test_e2e_" OR in_e2e_folder))
    message(FATAL_ERROR "${name} (${CMAKE_CURRENT_SOURCE_DIR}) is an end-to-end program: declare it with "
                        "lumetra_test(${name} E2E ...) so the optimised tree runs it")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  lumetra_moc_only_where_needed(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} lumetra_test_main GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM lumetra_pch)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${LUMETRA_TEST_LEAK_OPTIONS}")
  if(ARG_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_E2E)
    set_tests_properties(${name} PROPERTIES LABELS e2e)
    add_dependencies(lumetra_e2e_programs ${name})
  endif()
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/LumetraE2e.cmake")

# CMake's own unity files include each source by its absolute path, so the same commit built in another
# folder (another CI checkout) preprocesses differently and misses ccache everywhere. These batches
# include the sources relative to the project root instead; ccache's base directory makes the rest of
# the command line relative, so a second checkout of a commit reuses the first one's objects.
# Same batching and exclusions as CMake's unity build; sources with their own Q_OBJECT stay alone, for
# AUTOMOC reads them.
function(lumetra_relocatable_unity target)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(unity ${target} UNITY_BUILD)
  if(NOT unity)
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(bin ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)
  set(batched)
  foreach(src ${sources})
    if(src MATCHES "\\$<" OR NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${dir}")
    lumetra_path_is_under("${abs}" "${PROJECT_SOURCE_DIR}" in_source)
    lumetra_path_is_under("${abs}" "${PROJECT_BINARY_DIR}" in_binary)
    if(NOT in_source OR in_binary OR NOT EXISTS "${abs}")
      continue()
    endif()
    get_source_file_property(skip "${abs}" DIRECTORY "${dir}" SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(generated "${abs}" DIRECTORY "${dir}" GENERATED)
    file(STRINGS "${abs}" meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
    if(skip OR generated OR meta)
      continue()
    endif()
    list(APPEND batched "${abs}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  if(NOT batched)
    return()
  endif()
  set(size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  if(NOT size OR size LESS 1)
    list(LENGTH batched size)
  endif()
  set(index 0)
  set(count 0)
  set(content "")
  set(units)
  foreach(abs ${batched})
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      set(unit "${bin}/unity/${target}_${index}.cxx")
      file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}" @ONLY)
      list(APPEND units "${unit}")
      math(EXPR index "${index} + 1")
      set(count 0)
      set(content "")
    endif()
  endforeach()
  # AUTOMOC's own unit would load the precompiled header and parse the meta-object headers once more;
  # the last batch takes it instead (by a path relative to the batch, so it stays relocatable).
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
    if(NOT autogen_dir)
      set(autogen_dir "${bin}/${target}_autogen")
    endif()
    set(mocs "${autogen_dir}/mocs_compilation.cpp")
    file(RELATIVE_PATH mocs_rel "${bin}/unity" "${mocs}")
    string(APPEND content "#include \"${mocs_rel}\"\n")
    set(count 1)
    set_source_files_properties("${mocs}" DIRECTORY "${dir}" PROPERTIES HEADER_FILE_ONLY ON GENERATED ON)
  endif()
  if(count GREATER 0)
    set(unit "${bin}/unity/${target}_${index}.cxx")
    file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}" @ONLY)
    list(APPEND units "${unit}")
  endif()
  set_source_files_properties(${batched} DIRECTORY "${dir}" PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${units})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

# Applies the relocatable batches to every target below `dir`.
function(lumetra_relocatable_unity_below dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    lumetra_relocatable_unity(${target})
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    lumetra_relocatable_unity_below("${subdir}")
  endforeach()
endfunction()

# Every target below app/ and foundation/ that compiles a source of ours builds with the product's
# precompiled header, so a target or a source that left it would quietly get the library's unbounded
# JSON readers back. Only the bounded parser's own file and the listed targets (a build-time packer of
# the scripts, the libcrypto loader) are built without it; a new exception is written here.
set(LUMETRA_WITHOUT_PRODUCT_PCH lumetra_product_pch jsx_release_pack lumetra_libcrypto_on_demand)
set(LUMETRA_BOUNDED_JSON_READER "${PROJECT_SOURCE_DIR}/foundation/base/json_limits.cpp")
function(lumetra_require_product_pch_below dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target IN_LIST LUMETRA_WITHOUT_PRODUCT_PCH)
      continue()
    endif()
    # Our own sources; generated code (protocol messages, resources) is left as it is.
    get_target_property(sources ${target} SOURCES)
    set(own)
    foreach(src ${sources})
      if(src MATCHES "\\$<" OR NOT src MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${dir}")
      get_source_file_property(generated "${abs}" DIRECTORY "${dir}" GENERATED)
      lumetra_path_is_product("${abs}" product)
      if(NOT generated AND product)
        list(APPEND own "${abs}")
      endif()
    endforeach()
    if(NOT own)
      continue()
    endif()
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT reuse STREQUAL "lumetra_product_pch")
      message(FATAL_ERROR "${target} (${dir}) must reuse lumetra_product_pch, not '${reuse}': the product "
                          "parses JSON text only through base::parseJsonWithLimits (cmake/bounded_json_only.h)")
    endif()
    foreach(abs ${own})
      get_source_file_property(skip "${abs}" DIRECTORY "${dir}" SKIP_PRECOMPILE_HEADERS)
      if(skip AND NOT abs STREQUAL LUMETRA_BOUNDED_JSON_READER)
        message(FATAL_ERROR "${abs} is built without the product's precompiled header; only "
                            "${LUMETRA_BOUNDED_JSON_READER} may be (cmake/bounded_json_only.h)")
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    lumetra_require_product_pch_below("${subdir}")
  endforeach()
endfunction()
