#!/usr/bin/env bash
# Builds tools/mksamples.cpp against the libraries of build/normal and writes samples/ with it.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/normal -j "$(nproc)" --target editor_lib
includes=()
for dir in platform/win32 platform/gdi platform/framework core/fileio core/classio core/assert \
           core/math core/gfx core/vx editor; do
  includes+=(-I "$dir")
done
g++ -std=c++20 -Wall -Wextra -O1 "${includes[@]}" tools/mksamples.cpp -o build/normal/mksamples \
  build/normal/libeditor_lib.a build/normal/libvx.a build/normal/libgfx.a build/normal/libcore.a \
  build/normal/libplatform.a
mkdir -p samples
build/normal/mksamples samples
ls -l samples
