#!/usr/bin/env bash
# Builds a static libsodium for Windows x64 with mingw-w64 from Debian's own source package
# (the same version as the machine's libsodium-dev) and installs it under PREFIX.
#
# The source is fetched through a private apt state in a temporary folder: a deb-src entry is made
# from the machine's own apt sources there, and the folder is removed afterwards, so the system's
# apt configuration is never touched.
set -euo pipefail

prefix=${1:?usage: build-libsodium-windows.sh PREFIX}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

apt_state="$work/apt"
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$apt_state/sources.list.d"
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -e "$sources" ] || continue
  sed 's/^Types:.*$/Types: deb-src/' "$sources" > "$apt_state/sources.list.d/$(basename "$sources")"
done
if [ -e /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$apt_state/sources.list"
else
  : > "$apt_state/sources.list"
fi
apt_options=(
  -o "Dir::Etc::SourceList=$apt_state/sources.list"
  -o "Dir::Etc::SourceParts=$apt_state/sources.list.d"
  -o "Dir::State::Lists=$apt_state/lists"
  -o "Dir::Cache=$apt_state/cache"
  -o "Debug::NoLocking=1"
)

echo "libsodium: fetching Debian's source package"
apt-get "${apt_options[@]}" -q update > "$work/apt-update.log" 2>&1 || { cat "$work/apt-update.log" >&2; exit 1; }
(cd "$work" && apt-get "${apt_options[@]}" -q source --download-only libsodium > apt-source.log 2>&1) \
  || { cat "$work/apt-source.log" >&2; exit 1; }
dsc=$(ls "$work"/libsodium_*.dsc)
dpkg-source -x "$dsc" "$work/src" > "$work/dpkg-source.log"

echo "libsodium: building $(basename "$dsc" .dsc) with mingw-w64"
jobs=$(nproc)
(
  cd "$work/src"
  ./autogen.sh -s > "$work/autogen.log" 2>&1
  mkdir -p "$work/build" && cd "$work/build"
  # configure adds _FORTIFY_SOURCE=2 on its own, which leaves __memcpy_chk unresolved with mingw-w64.
  "$work/src/configure" --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
    CPPFLAGS=-D_FORTIFY_SOURCE=0 --disable-shared --enable-static --prefix="$prefix" \
    > "$work/configure.log" 2>&1
  make -j"$jobs" > "$work/make.log" 2>&1
  make install > "$work/install.log" 2>&1
) || { tail -n 40 "$work"/*.log >&2; exit 1; }
echo "libsodium: installed into $prefix"
