# Every build goes through ccache when the machine has it (its cache is in the user's cache
# folder, ~/.cache/ccache), so a second run of the test command compiles only what changed.
# Depend mode hashes the compiler's own dependency file (-MD, which Ninja asks for anyway)
# instead of running the preprocessor a second time, so a first build with an empty cache,
# as on a fresh machine, costs hardly more than one without it.
option(VELUMBRA_CCACHE "Compile through ccache when it is installed" ON)
if(VELUMBRA_CCACHE)
  find_program(VELUMBRA_CCACHE_PROGRAM ccache)
  find_program(VELUMBRA_ENV_PROGRAM env)
  if(VELUMBRA_CCACHE_PROGRAM AND VELUMBRA_ENV_PROGRAM)
    set(launcher ${VELUMBRA_ENV_PROGRAM} CCACHE_DEPEND=true ${VELUMBRA_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()
