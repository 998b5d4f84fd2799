# GoogleTest (and Google Benchmark natively), and Wine as the test runner of the Windows build.

include_guard(GLOBAL)
include(GoogleTest)

if(OSTREL_WINDOWS)
  # Debian ships the GoogleTest sources; build them with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)

  # One Wine prefix per build tree. scripts/wine-session.sh keeps a warm wineserver for it.
  set(OSTREL_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "Wine prefix the Windows tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEDEBUG=-all WINEPREFIX=${OSTREL_WINE_PREFIX} WINEDLLOVERRIDES=mscoree,mshtml=
    /usr/lib/wine/wine64)
else()
  find_package(GTest REQUIRED)
  if(OSTREL_BENCHMARKS)
    find_package(benchmark REQUIRED)
  endif()
endif()
