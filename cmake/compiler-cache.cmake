# The compiler cache, when installed: every build of the project compiles
# through it with the same settings. Paths below the checkout are hashed
# relative to it, so another clone hits the same cache; the precompiled
# headers of the tests are cacheable only with these relaxations (both
# compilers check the header's inputs). CCACHE_DISABLE=1 in the environment
# still turns it off for one build (scripts/release --check).
option(SV_COMPILER_CACHE "Compile through ccache when it is installed" ON)
if(SV_COMPILER_CACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(SV_CCACHE ccache)
  if(SV_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${SV_CCACHE})
  endif()
endif()
