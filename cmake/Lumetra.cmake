# One shared precompiled header for Qt and the standard library; each library reuses it
# so a 2-core machine compiles those headers once.
add_library(lumetra_pch STATIC "${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp")
target_link_libraries(lumetra_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core nlohmann_json::nlohmann_json)
target_precompile_headers(lumetra_pch PUBLIC
  <algorithm> <functional> <map> <memory> <optional> <string> <vector> <unordered_map>
  <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QVariant> <QtCore/QPointer>
  <QtCore/QTimer> <QtWidgets/QWidget>
  <nlohmann/json.hpp>)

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
  target_precompile_headers(${name} REUSE_FROM lumetra_pch)
endfunction()

# lumetra_test(name SOURCES ... DEPS ... [LOCK resource]): one GoogleTest program run by CTest
# on the offscreen platform in a temporary home.
function(lumetra_test name)
  cmake_parse_arguments(ARG "" "LOCK;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  lumetra_moc_only_where_needed(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} lumetra_test_main GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM lumetra_pch)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
  if(ARG_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
