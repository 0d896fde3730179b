# The rules as they were when a checkout under "x+y" fell through them; each line below must be found.
function(lumetra_pch_for dir out)
  if(dir MATCHES "^${PROJECT_SOURCE_DIR}/(app|foundation)(/|$)")
    set(${out} lumetra_product_pch PARENT_SCOPE)
  endif()
endfunction()
if(NOT ARG_E2E AND (name MATCHES "^test_e2e_" OR CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tests/e2e(/|$)"))
endif()
if(rel MATCHES "^\\.\\./" OR abs MATCHES "^${PROJECT_BINARY_DIR}/" OR NOT EXISTS "${abs}")
endif()
string(REGEX REPLACE "^${root}/" "" rel "${abs}")
# Left alone: a comment naming MATCHES "${PROJECT_SOURCE_DIR}", a name or a file name matched as a pattern.
if(name MATCHES "^test_e2e_" OR src MATCHES "\\.(cpp|cc|cxx)$")
endif()
