# Every build goes through ccache when the machine has it (its cache is in the user's cache
# folder, ~/.cache/ccache), so a second run of the test command compiles only what changed.
option(VELUMBRA_CCACHE "Compile through ccache when it is installed" ON)
if(VELUMBRA_CCACHE)
  find_program(VELUMBRA_CCACHE_PROGRAM ccache)
  if(VELUMBRA_CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${VELUMBRA_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VELUMBRA_CCACHE_PROGRAM})
  endif()
endif()
