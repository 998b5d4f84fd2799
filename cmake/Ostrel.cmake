# Build conventions shared by every target of the project.

include_guard(GLOBAL)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(OSTREL_WINDOWS TRUE)
else()
  set(OSTREL_WINDOWS FALSE)
endif()

set(OSTREL_SANITIZE "" CACHE STRING "Sanitizer for native builds: empty, address (with UBSan) or thread")
option(OSTREL_WERROR "Treat compiler warnings as errors" ON)
option(OSTREL_FUZZ "Build the libFuzzer harness (clang; every target instrumented for coverage)" OFF)
if(OSTREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(OSTREL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(OSTREL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT OSTREL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "OSTREL_SANITIZE must be empty, address or thread, not '${OSTREL_SANITIZE}'")
endif()

# Standard, float model and warnings for the project's own targets.
# Results are compared bit for bit, so a*b+c is never fused and float math stays on SSE2.
function(ostrel_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE
    -ffp-contract=off -msse2 -mfpmath=sse
    -Wall -Wextra $<$<BOOL:${OSTREL_WERROR}>:-Werror>)
  if(OSTREL_WINDOWS)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
  endif()
endfunction()

# A GoogleTest executable with the project's own main, registered with ctest.
# On Windows ctest runs it under Wine (see CMAKE_CROSSCOMPILING_EMULATOR).
function(ostrel_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ostrel_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ostrel_test_main)
  # ctest names each case "<executable>.<suite>.<test>", so `ctest -R <component>` finds them.
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 300)
endfunction()

# A Google Benchmark executable (native builds only; benchmarks are run by hand, not by ctest).
function(ostrel_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT OSTREL_BENCHMARKS OR OSTREL_WINDOWS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  ostrel_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds each listed folder that has a CMakeLists.txt of its own.
function(ostrel_add_present_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
