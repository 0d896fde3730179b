# Fails when a CMake file of the checkout matches a path against a regular expression built from a path
# variable (`x MATCHES "^${PROJECT_SOURCE_DIR}/app/"`, `list(FILTER ... REGEX "${dir}/...")`): the
# checkout's own folder then becomes part of the pattern, and a folder named "C++" or "x+y" silently
# changes what the rule matches. Paths are compared with lumetra_path_is_under (cmake/Lumetra.cmake).
# Folders named *_planted hold the cases this check must find and are left out of a real run.
# Usage: cmake -DLUMETRA_ROOT=<checkout> -P check_path_rules.cmake
if(NOT LUMETRA_ROOT OR NOT IS_DIRECTORY "${LUMETRA_ROOT}")
  message(FATAL_ERROR "check_path_rules: no checkout folder given (-DLUMETRA_ROOT=...)")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${LUMETRA_ROOT}" "${LUMETRA_ROOT}/*CMakeLists.txt"
     "${LUMETRA_ROOT}/*.cmake")
# A variable named as a path (..._DIR, ..._PATH, dir, path, root, folder, ...) inside a pattern.
set(path_var "\\$\\{[A-Za-z0-9_]*([Dd][Ii][Rr]|[Pp][Aa][Tt][Hh]|[Rr][Oo][Oo][Tt]|[Ff][Oo][Ll][Dd][Ee][Rr])[A-Za-z0-9_]*\\}")
set(pattern "(MATCHES|REGEX|MATCH|MATCHALL|REPLACE)[ \t]+\"?[^\" \t]*${path_var}")
set(hits)
foreach(file IN LISTS files)
  # The checkout's build folders are no rules of its own.
  if(file MATCHES "(^|/)(build|\\.git)/")
    continue()
  endif()
  if(NOT LUMETRA_PLANTED AND file MATCHES "(^|/)[^/]*_planted/")
    continue()
  endif()
  file(STRINGS "${LUMETRA_ROOT}/${file}" lines REGEX "${pattern}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(NOT line MATCHES "^#")
      list(APPEND hits "${file}: ${line}")
    endif()
  endforeach()
endforeach()

list(LENGTH hits count)
if(count GREATER 0)
  list(JOIN hits "\n" text)
  message("${text}")
  message(FATAL_ERROR "check_path_rules: ${count} path(s) matched as a pattern; compare them with "
                      "lumetra_path_is_under (cmake/Lumetra.cmake)")
endif()
message("check_path_rules: every path is compared as a path")
