#!/bin/sh
# Sets everything up, builds Kivaro with warnings as errors and runs every
# test, then runs the tests that cross threads again under ThreadSanitizer and
# the Qt-free ones under AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVARO_WERROR=ON
cmake --build build -j"$jobs"
cmake --build build --target clang-format-check
ctest --test-dir build --output-on-failure -j"$jobs"

thread_tests="export_core_tests movie_tests continuous_export_tests cv_wrapper_test bar_seek_test
    latest_for_ui_test load_movie_test run_test cli_unit_tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVARO_TSAN=ON
# shellcheck disable=SC2086
cmake --build build-tsan -j"$jobs" --target $thread_tests
# QtTest's watchdog once ended a window test that was still within its time
# here; ctest's own timeout is the bound under the sanitizer.
TSAN_OPTIONS="history_size=7 suppressions=$PWD/cmake/tsan.supp" QTEST_FUNCTION_TIMEOUT=3600000 \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L thread

# movie_tests also replays the inputs the fuzzer kept (fuzz/regressions).
# exact_frames_tests would double the step; movie_tests reads the same containers.
asan_tests="movie_tests export_core_tests continuous_export_tests outdir_tests file_services_tests
    cli_unit_tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVARO_ASAN=ON
# shellcheck disable=SC2086
cmake --build build-asan -j"$jobs" --target $asan_tests
LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp" UBSAN_OPTIONS="print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" \
    -R '^(movie|export_core|continuous_export|outdir|platform|cli)\.'
