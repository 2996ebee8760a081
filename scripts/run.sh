#!/bin/sh
# Sets everything up, builds Kivaro and starts it.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target kivaro
exec build/src/app/kivaro "$@"
