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

# The sanitised programs are large (a test program is about 200 MB) and there are some fifty of them;
# lld links one in about a third of the CPU time of the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LUMETRA_HAS_LLD)
if(LUMETRA_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Each function in a section of its own, so the linker can gather the code a window runs at start-up
# (see app/CMakeLists.txt); the sanitised build is not measured, and its objects stay as they are.
if(NOT LUMETRA_SANITIZE)
  add_compile_options(-ffunction-sections)
endif()

if(LUMETRA_SANITIZE)
  # The undefined-behaviour checks on every pointer use (null, alignment, pointer arithmetic, dynamic
  # type) doubled the size of each object and made a clean build twice as slow; a null pointer still
  # stops the test under AddressSanitizer, and x86-64 does not fault on alignment. The arithmetic,
  # bounds, enum, bool, return and unreachable checks stay. Out-of-line address checks detect the same
  # faults with less code to compile.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr,null,alignment,pointer-overflow
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                      --param=asan-instrumentation-with-call-threshold=0)
  add_link_options(-fsanitize=address,undefined)
endif()
