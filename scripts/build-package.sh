#!/usr/bin/env bash
# Builds the Windows package folder: MirnOstrel.exe at its root (the player starts it; the game's
# own export puts the engine in bin\), and addons/ostrel/ for the game project: the two
# .gdextension manifests and, in addons/ostrel/bin/, the two libraries. The binaries are stripped;
# their debug information stays beside the build, in <build>/package/debug/.
# Installs the Debian packages it needs when missing.
#
#   scripts/build-package.sh                                   test build, on the engine stand-in
#   OSTREL_GODOT_CPP_DIR=/path/to/godot-cpp scripts/build-package.sh    real build (godot-cpp 4.7)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

godot_cpp=${OSTREL_GODOT_CPP_DIR:-}
if [ -n "$godot_cpp" ]; then
  build_dir=${OSTREL_PACKAGE_BUILD_DIR:-build/windows-godot}
  configure=(-DOSTREL_GODOT_CPP_DIR="$(realpath "$godot_cpp")")
  name=MirnOstrel
else
  build_dir=${OSTREL_PACKAGE_BUILD_DIR:-build/windows}
  configure=()
  name=MirnOstrel-test-build
fi

cmake --preset windows -B "$build_dir" "${configure[@]}" > /dev/null
cmake --build "$build_dir" -j "${OSTREL_JOBS:-$(nproc)}" --target ostrel_package

rm -rf "build/package/$name"
mkdir -p build/package
cp -r "$build_dir/package/$name" build/package/
echo "Package: $(pwd)/build/package/$name"
echo "Debug information: $(realpath "$build_dir/package/debug")"
(cd "build/package/$name" && find . -type f -printf '  %P  %s bytes\n' | sort)
if [ -z "$godot_cpp" ]; then
  echo "TEST BUILD: these libraries carry the engine stand-in; a Godot engine cannot load them."
  echo "For the game, set OSTREL_GODOT_CPP_DIR to a godot-cpp 4.7 checkout and run this again."
fi
