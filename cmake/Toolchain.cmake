# Compiler cache and sanitizers. Kept apart from the targets so every library gets the same flags.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# gRPC's targets add -pthread (which defines _REENTRANT); a compile unit whose macros differ from the
# precompiled header's silently parses every header again, so every unit gets the same flag.
if(NOT WIN32)
  add_compile_options(-pthread)
endif()

if(LUMETRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
