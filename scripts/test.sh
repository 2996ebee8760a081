#!/bin/sh
# Sets everything up, builds Kivaro with warnings as errors and runs every test.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVARO_WERROR=ON
cmake --build build -j"$(nproc)"
cmake --build build --target clang-format-check
ctest --test-dir build --output-on-failure -j"$(nproc)"
