# libsodium as target ostrel::sodium: Debian's library natively; on Windows a static mingw-w64
# build made once per build tree from Debian's source package by scripts/build-libsodium-windows.sh.

include_guard(GLOBAL)

if(OSTREL_WINDOWS)
  set(OSTREL_SODIUM_PREFIX "${CMAKE_BINARY_DIR}/_deps/libsodium")
  if(NOT EXISTS "${OSTREL_SODIUM_PREFIX}/lib/libsodium.a")
    message(STATUS "Building libsodium for Windows into ${OSTREL_SODIUM_PREFIX}")
    execute_process(
      COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/build-libsodium-windows.sh" "${OSTREL_SODIUM_PREFIX}"
      RESULT_VARIABLE sodium_result)
    if(NOT sodium_result EQUAL 0)
      message(FATAL_ERROR "The Windows build of libsodium failed (${sodium_result})")
    endif()
  endif()
  add_library(ostrel_sodium STATIC IMPORTED GLOBAL)
  set_target_properties(ostrel_sodium PROPERTIES
    IMPORTED_LOCATION "${OSTREL_SODIUM_PREFIX}/lib/libsodium.a"
    INTERFACE_INCLUDE_DIRECTORIES "${OSTREL_SODIUM_PREFIX}/include"
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
    INTERFACE_LINK_LIBRARIES advapi32)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(OSTREL_SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
  add_library(ostrel_sodium INTERFACE IMPORTED GLOBAL)
  set_target_properties(ostrel_sodium PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::OSTREL_SODIUM)
endif()
add_library(ostrel::sodium ALIAS ostrel_sodium)
