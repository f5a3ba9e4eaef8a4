# Warnings for our own code; -Werror in CI (CI=true) or when asked for.
if(DEFINED ENV{CI} AND "$ENV{CI}" STREQUAL "true")
  set(_werror_default ON)
else()
  set(_werror_default OFF)
endif()
option(HARVELO_WERROR "Treat warnings in Harvelo code as errors" ${_werror_default})

function(harvelo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)
  # Qt wants position-independent code (-fPIC, not -fPIE), and the shared precompiled header
  # must be built with the same flag as everything that uses it: so everything is -fPIC.
  target_compile_options(${target} PRIVATE -fPIC)
  # The default build keeps line tables only: backtraces and profiles still name files and
  # lines, and compiling takes about a third less time than with full debug information
  # (measured on tools/wall_tools.cpp: 82 s with -g, 54 s with -g1). Debug builds keep -g.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  if(HARVELO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library of ours: warnings on, the JSON precompiled header reused.
function(harvelo_library name)
  add_library(${name} STATIC ${ARGN})
  harvelo_warnings(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(TARGET harvelo_pch AND NOT name STREQUAL "harvelo_pch")
    target_precompile_headers(${name} REUSE_FROM harvelo_pch)
  endif()
endfunction()

# One GoogleTest binary per library.
function(harvelo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  harvelo_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # The folders tests read come from one generated source (tests/test_paths.hpp), not from a
  # compile definition: an absolute path on every test's command line would make a clone in
  # another folder miss the compiler cache for every test source.
  target_link_libraries(${name} PRIVATE harvelo_test_paths)
  if(TARGET harvelo_pch)
    target_precompile_headers(${name} REUSE_FROM harvelo_pch)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "HARVELO_TESTING=1")
endfunction()
