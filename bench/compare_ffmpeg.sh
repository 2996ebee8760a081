#!/bin/sh
# Times Kivaro's continuous export against ffmpeg's extraction of the same
# frames to JPEG, alternating the two, and prints the ratio and peak memory.
# The first table also times each export with the picture control showing it
# (off screen) and gives what showing costs (export_s and viewed_s are the
# exports' own times, without starting up and opening the clip); the second weighs skip mode's choice
# between seeking and decoding on against each way forced on its own.
#
#   bench/compare_ffmpeg.sh [--seconds S] [--limit S] [--repeat N]
#                           [--build DIR | --binary FILE] [--work DIR]
#
# --binary times a kivaro_bench built before, for example from older sources.
# --limit stops a Kivaro run after that many seconds; its row then shows the
# limit with ">" and counts the images written so far. --repeat runs every
# measurement N times and keeps the fastest (and the largest peak memory), for
# machines whose other work makes single runs vary by a tenth.
# The clip is 1080p H.264 at 30 fps, a key frame every 250 frames, 3 B-frames,
# 60 s long unless --seconds asks for less (a full pass takes a while on two
# cores). It is generated once per length into the work folder.
set -eu

. "$(dirname "$0")/common.sh"
seconds=60
limit=0
repeat=1
read_options --limit "$@"
find_bench kivaro_bench
make_clip_1080p

out="$work/out"
timed() { # prints "elapsed-seconds peak-kB" of the command, or ">limit peak-kB"
    status=0
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" ||
        status=$?
    if [ "$status" -eq 124 ]; then
        set -- $(tail -n 1 "$work/time.txt")
        echo ">$limit $2"
        return
    fi
    [ "$status" -eq 0 ] || { cat "$work/stderr.txt" >&2; exit 1; }
    tail -n 1 "$work/time.txt"
}

fresh_out() { rm -rf "$out"; mkdir -p "$out"; }
count_out() { find "$out" -name '*.jpg' | wc -l; }

# The fastest of $repeat runs of a command as "seconds peak-kB images export-seconds":
# the export's own time is what kivaro_bench reports beside the process's, "-"
# for other commands.
best() {
    best_s='' best_kb=0 best_export=- run=0
    while [ "$run" -lt "$repeat" ]; do
        fresh_out
        result=$(timed "$@")
        run_s=${result% *} run_kb=${result#* }
        if [ -z "$best_s" ] || awk "BEGIN { exit !(${run_s#>} < ${best_s#>}) }"; then
            best_s=$run_s
            best_export=$(sed -n 's/.* export \([0-9.]*\) s$/\1/p' "$work/stdout.txt")
            [ -n "$best_export" ] || best_export=-
        fi
        [ "$run_kb" -le "$best_kb" ] || best_kb=$run_kb
        run=$((run + 1))
    done
    echo "$best_s $best_kb $(count_out) $best_export"
}

kivaro() { # interval mode [bench options]: "seconds peak-kB images"
    best timeout "$limit" "$bench" "$clip_1080p" "$out" "$@"
}

echo "clip: $clip_1080p ($seconds s), $(nproc) cores"
printf '%-8s %-9s %9s %9s %7s %9s %9s %7s %10s %10s %7s\n' \
    interval mode kivaro_s ffmpeg_s ratio export_s viewed_s view_% kivaro_MB ffmpeg_MB images
for interval in 1 10 60 300 1800; do
    for mode in skip playback; do
        set -- $(kivaro "$interval" "$mode")
        k_s=$1 k_kb=$2 k_images=$3 k_export=$4
        set -- $(kivaro "$interval" "$mode" --view)
        v_export=$4

        set -- $(best ffmpeg -v error -i "$clip_1080p" -vf "select=not(mod(n\,$interval))" \
            -vsync vfr -q:v 1 "$out/%06d.jpg")
        f_s=$1 f_kb=$2 f_images=$3

        images=$k_images
        [ "$k_images" = "$f_images" ] || images="$k_images/$f_images!"
        ratio=$(awk "BEGIN { printf \"%.2f\", ${k_s#>} / $f_s }")
        [ "${k_s#>}" = "$k_s" ] || ratio=">$ratio"
        view=$(awk -v k="$k_export" -v v="$v_export" \
            'BEGIN { if (k == "-" || v == "-") print "-"; else printf "%+.0f", (v / k - 1) * 100 }')
        printf '%-8s %-9s %9s %9s %7s %9s %9s %7s %10d %10d %7s\n' "$interval" "$mode" "$k_s" \
            "$f_s" "$ratio" "$k_export" "$v_export" "$view" $((k_kb / 1024)) $((f_kb / 1024)) \
            "$images"
    done
done

echo
echo "skip mode: the choice against seeking every time and against decoding on"
printf '%-8s %9s %9s %9s %7s\n' interval chosen_s seek_s decode_s ratio
for interval in 1 10 60 300 1800; do
    chosen=$(kivaro "$interval" skip | cut -d' ' -f1)
    seek=$(kivaro "$interval" skip --seek always | cut -d' ' -f1)
    decode=$(kivaro "$interval" skip --seek never | cut -d' ' -f1)
    # A run stopped at the limit is no candidate for the better way.
    ratio=$(awk -v c="$chosen" -v s="$seek" -v d="$decode" 'BEGIN {
        best = ""
        if (s !~ /^>/) best = s
        if (d !~ /^>/ && (best == "" || d < best)) best = d
        if (best == "" || c ~ /^>/) print "-"; else printf "%.2f", c / best }')
    printf '%-8s %9s %9s %9s %7s\n' "$interval" "$chosen" "$seek" "$decode" "$ratio"
done
rm -rf "$out"
