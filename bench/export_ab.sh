#!/bin/sh
# Times two builds of the continuous export against each other on the 1080p
# clip, taking turns run by run, so that other work on the machine weighs on
# both alike. For each interval and mode: the median wall and CPU seconds of
# each build over the rounds, the ratio of B to A, the larger peak memory,
# and the images each wrote (they must agree).
#
#   bench/export_ab.sh --binary-b FILE [--seconds S] [--rounds N] [--intervals LIST]
#                      [--build DIR | --binary FILE] [--work DIR]
#
# A is the kivaro_bench that --binary names, or this tree's built for
# release; B is the one --binary-b names, for example built from older
# sources. --rounds is how often each runs per row (3 by default), --intervals
# the comma-separated intervals (1,10,60,300 by default). The clip is the one
# compare_ffmpeg.sh makes, 60 s long unless --seconds asks otherwise.
set -eu

. "$(dirname "$0")/common.sh"
seconds=60
rounds=3
intervals=1,10,60,300
binary_b=
read_options "--binary-b --rounds --intervals" "$@"
if [ -z "$binary_b" ] || [ ! -x "$binary_b" ]; then
    echo "--binary-b must name a kivaro_bench" >&2
    exit 2
fi
find_bench kivaro_bench
make_clip_1080p

out="$work/out"
# One run as "wall-s cpu-s peak-kB images".
run() { # program interval mode
    rm -rf "$out"
    mkdir -p "$out"
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$1" "$clip_1080p" "$out" "$2" "$3" \
        >/dev/null 2>"$work/stderr.txt" || { cat "$work/stderr.txt" >&2; exit 1; }
    # shellcheck disable=SC2046 # the figures are words
    set -- $(tail -n 1 "$work/time.txt")
    echo "$1 $(awk "BEGIN { printf \"%.2f\", $2 + $3 }") $4 $(find "$out" -name '*.jpg' | wc -l)"
}

median() { # numbers...
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

echo "clip: $clip_1080p ($seconds s), $(nproc) cores, $rounds rounds"
echo "A: $bench"
echo "B: $binary_b"
printf '%-8s %-9s %7s %7s %7s %7s %7s %7s %6s %6s %7s\n' \
    interval mode a_wall b_wall b/a a_cpu b_cpu b/a a_MB b_MB images
for interval in $(echo "$intervals" | tr , ' '); do
    for mode in skip playback; do
        a_wall='' a_cpu='' b_wall='' b_cpu='' a_kb=0 b_kb=0 a_images='' b_images=''
        round=0
        while [ "$round" -lt "$rounds" ]; do
            # shellcheck disable=SC2046 # the figures are words
            set -- $(run "$bench" "$interval" "$mode")
            a_wall="$a_wall $1" a_cpu="$a_cpu $2" a_images=$4
            [ "$3" -le "$a_kb" ] || a_kb=$3
            # shellcheck disable=SC2046 # the figures are words
            set -- $(run "$binary_b" "$interval" "$mode")
            b_wall="$b_wall $1" b_cpu="$b_cpu $2" b_images=$4
            [ "$3" -le "$b_kb" ] || b_kb=$3
            round=$((round + 1))
        done
        # shellcheck disable=SC2086 # lists of numbers
        aw=$(median $a_wall) bw=$(median $b_wall) ac=$(median $a_cpu) bc=$(median $b_cpu)
        images=$a_images
        [ "$a_images" = "$b_images" ] || images="$a_images/$b_images!"
        printf '%-8s %-9s %7s %7s %7s %7s %7s %7s %6d %6d %7s\n' "$interval" "$mode" \
            "$aw" "$bw" "$(awk "BEGIN { printf \"%.2f\", $bw / $aw }")" \
            "$ac" "$bc" "$(awk "BEGIN { printf \"%.2f\", $bc / $ac }")" \
            $((a_kb / 1024)) $((b_kb / 1024)) "$images"
    done
done
rm -rf "$out"
