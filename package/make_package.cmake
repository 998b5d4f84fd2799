# Lays out the package folder from the built binaries (see CMakeLists.txt beside this file).
#   cmake -DOBJCOPY=... -DPACKAGE_DIR=... -DDEBUG_DIR=... -DTEST_BUILD=ON|OFF -DMANIFEST_TEMPLATE=...
#         -DLAUNCHER=<exe> "-DLIBRARIES=<dll>=<entry>;..." -P make_package.cmake
cmake_policy(VERSION 3.25)

# Copies a binary into the package without its debug sections; they go to DEBUG_DIR/<name>.debug,
# which the stripped copy names in its .gnu_debuglink section.
function(ship_stripped binary destination_dir)
  get_filename_component(name "${binary}" NAME)
  set(debug_file "${DEBUG_DIR}/${name}.debug")
  execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${binary}" "${debug_file}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${OBJCOPY}" --strip-all "--add-gnu-debuglink=${debug_file}" "${binary}" "${destination_dir}/${name}"
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(addon_dir "${PACKAGE_DIR}/addons/ostrel")
file(REMOVE_RECURSE "${PACKAGE_DIR}" "${DEBUG_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}" "${addon_dir}/bin" "${DEBUG_DIR}")

if(TEST_BUILD)
  set(BUILD_MARK "; TEST BUILD: this library carries the project's engine stand-in, not godot-cpp.\n; It runs in the project's tests only; a Godot engine cannot use it.\n\n")
else()
  set(BUILD_MARK "")
endif()

ship_stripped("${LAUNCHER}" "${PACKAGE_DIR}")
foreach(library_and_entry IN LISTS LIBRARIES)
  string(REPLACE "=" ";" pair "${library_and_entry}")
  list(GET pair 0 binary)
  list(GET pair 1 ENTRY)
  get_filename_component(LIBRARY "${binary}" NAME)
  get_filename_component(stem "${binary}" NAME_WE)
  ship_stripped("${binary}" "${addon_dir}/bin")
  configure_file("${MANIFEST_TEMPLATE}" "${addon_dir}/${stem}.gdextension" @ONLY NEWLINE_STYLE LF)
endforeach()
