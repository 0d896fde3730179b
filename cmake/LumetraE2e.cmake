# The end-to-end rule for a folder of tests: scripts/test.sh builds lumetra_e2e_programs in the optimised
# tree and runs the tests labelled e2e there, so a test in the folder without the label, or a program of
# it that target does not build, would drop out of that run without a word, however it was declared
# (lumetra_test or a plain add_executable and add_test). Called first in the folder's CMakeLists.txt; the
# check runs once the folder has been read, so tests, labels and dependencies set further down count.
# CMake reads a test's labels only in the folder that declared it, hence a check per folder; a folder
# below with tests or programs of its own calls this too.
function(lumetra_e2e_folder)
  set_property(GLOBAL APPEND PROPERTY LUMETRA_E2E_FOLDERS "${CMAKE_CURRENT_SOURCE_DIR}")
  cmake_language(DEFER CALL lumetra_check_e2e_folder)
endfunction()

function(lumetra_check_e2e_folder)
  set(faults)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} LABELS labels)
    if(NOT "e2e" IN_LIST labels)
      list(APPEND faults "test ${test} has no e2e label")
    endif()
  endforeach()
  get_target_property(built lumetra_e2e_programs MANUALLY_ADDED_DEPENDENCIES)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND NOT target IN_LIST built)
      list(APPEND faults "program ${target} is not built by lumetra_e2e_programs")
    endif()
  endforeach()
  get_property(folders GLOBAL PROPERTY LUMETRA_E2E_FOLDERS)
  get_property(subdirs DIRECTORY PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    get_property(sub_tests DIRECTORY "${subdir}" PROPERTY TESTS)
    get_property(sub_targets DIRECTORY "${subdir}" PROPERTY BUILDSYSTEM_TARGETS)
    if((sub_tests OR sub_targets) AND NOT subdir IN_LIST folders)
      list(APPEND faults "${subdir} holds tests or programs but does not call lumetra_e2e_folder()")
    endif()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} holds end-to-end programs, which the optimised tree of "
                        "scripts/test.sh builds and runs by the label e2e alone:\n  ${text}\nDeclare them with "
                        "lumetra_test(<name> E2E ...).")
  endif()
endfunction()
