#!/usr/bin/env bash
# Builds the Windows package: ostrel_collision_server.dll, ostrel_materials_prop_owned.dll and
# MirnOstrel.exe, copied into build/package. Installs the Debian packages it needs when missing.
#
# These binaries carry the engine stand-in and are for tests. For a real engine, configure with
#   cmake --preset windows -B build/windows-godot -DOSTREL_GODOT_CPP_DIR=/path/to/godot-cpp
# (godot-cpp 4.7) and build the same targets there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=${OSTREL_PACKAGE_BUILD_DIR:-build/windows}
deliverables=(ostrel_collision_server.dll ostrel_materials_prop_owned.dll MirnOstrel.exe)

cmake --preset windows -B "$build_dir" > /dev/null
cmake --build "$build_dir" -j "$(nproc)" --target ostrel_collision_server ostrel_materials_prop_owned MirnOstrel

mkdir -p build/package
for deliverable in "${deliverables[@]}"; do
  found=$(find "$build_dir" -name "$deliverable" -not -path '*/CMakeFiles/*' -print -quit)
  [ -n "$found" ] || { echo "build-package: $deliverable was not built" >&2; exit 1; }
  cp "$found" build/package/
done
echo "Package: $(pwd)/build/package"
ls -l build/package
