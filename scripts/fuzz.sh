#!/bin/sh
# Fuzzes the movie reader: builds the libFuzzer harness with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, makes tiny fixture movies of
# every container as seeds, and runs for SECONDS in all (default 600) on N
# cores (default 1). The grown corpus stays in the build folder; an input that
# crashes, hangs, leaks or misreads lands in its findings folder and the script
# fails. KIVARO_FUZZ_BUILD names the build folder (default build-fuzz).
set -eu
cd "$(dirname "$0")/.."

usage() {
    echo "usage: scripts/fuzz.sh [SECONDS] [--jobs N]" >&2
    exit 2
}

seconds=600
jobs=1
while [ $# -gt 0 ]; do
    case "$1" in
    --jobs)
        [ $# -ge 2 ] || usage
        jobs="$2"
        shift 2
        ;;
    *[!0-9]* | "") usage ;;
    *)
        seconds="$1"
        shift
        ;;
    esac
done
case "$jobs" in *[!0-9]* | "" | 0) usage ;; esac

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh needs clang and libFuzzer: apt-get install clang libclang-rt-14-dev" >&2
    exit 2
fi

build="${KIVARO_FUZZ_BUILD:-build-fuzz}"
seeds="$build/seeds"
corpus="$build/corpus"
findings="$build/findings"

mkdir -p "$findings" "$corpus"
if [ -n "$(ls -A "$findings")" ]; then
    echo "$findings holds earlier findings; move them to fuzz/regressions or delete them first" >&2
    exit 1
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DKIVARO_FUZZ=ON
cmake --build "$build" -j"$jobs" --target movie_reader_fuzz movie_fuzz_seeds

if [ ! -d "$seeds" ]; then
    rm -rf "$seeds.partial"
    "$build/fuzz/movie_fuzz_seeds" "$seeds.partial"
    mv "$seeds.partial" "$seeds"
fi

# The seeds stay below 16 KB; twice that leaves room to grow. The decoder
# keeps its threads, one per core: some faults only show with them.
fork=""
[ "$jobs" -gt 1 ] && fork="-fork=$jobs"
status=0
# shellcheck disable=SC2086
LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp" \
    "$build/fuzz/movie_reader_fuzz" $fork \
    -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=32768 \
    -dict=fuzz/movie.dict -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" "$seeds" || status=$?

if [ -n "$(ls -A "$findings")" ]; then
    echo "Findings in $findings:" >&2
    ls -l "$findings" >&2
    exit 1
fi
exit "$status"
