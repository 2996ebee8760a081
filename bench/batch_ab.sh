#!/bin/sh
# Times two builds of kivaro-export against each other on a batch of movies,
# taking turns run by run, so that other work on the machine weighs on both
# alike: the median wall and CPU seconds of each over the rounds and the
# larger peak memory, and the images each wrote (they must agree).
#
#   bench/batch_ab.sh --binary FILE --binary-b FILE [--movies N] [--seconds S]
#                     [--rounds R] [--jobs J] [--interval I] [--work DIR]
#
# The movies are N copies (20 by default) of a 720p MPEG-4 Visual AVI with
# B-frames, S seconds long (10 by default): a file whose times do not tell
# the order frames are shown in, so that indexing it decodes it whole.
set -eu

. "$(dirname "$0")/common.sh"
movies=20
seconds=10
rounds=3
jobs=2
interval=30
binary_b=
read_options "--binary-b --movies --rounds --jobs --interval" "$@"
for program in "$binary" "$binary_b"; do
    if [ -z "$program" ] || [ ! -x "$program" ]; then
        echo "--binary and --binary-b must name a kivaro-export" >&2
        exit 2
    fi
done

clip="$work/batch_${seconds}s.avi"
if [ ! -f "$clip" ]; then
    mkdir -p "$work"
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$seconds" \
        -c:v mpeg4 -q:v 4 -bf 2 -g 60 "$clip.new.avi"
    mv "$clip.new.avi" "$clip"
fi
batch="$work/batch"
rm -rf "$batch"
mkdir -p "$batch"
n=1
while [ "$n" -le "$movies" ]; do
    ln "$clip" "$batch/movie$n.avi"
    n=$((n + 1))
done

out="$work/batch_out"
# One run as "wall-s cpu-s peak-kB images".
run() { # program
    rm -rf "$out"
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$1" --quiet --jobs "$jobs" \
        --interval "$interval" --out "$out" "$batch"/*.avi >/dev/null 2>"$work/stderr.txt" ||
        { cat "$work/stderr.txt" >&2; exit 1; }
    # shellcheck disable=SC2046 # the figures are words
    set -- $(tail -n 1 "$work/time.txt")
    echo "$1 $(awk "BEGIN { printf \"%.2f\", $2 + $3 }") $4 $(find "$out" -type f | wc -l)"
}

median() { # numbers...
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

echo "$movies movies of $seconds s ($clip), --jobs $jobs, --interval $interval, $(nproc) cores, $rounds rounds"
echo "A: $binary"
echo "B: $binary_b"
a_wall='' a_cpu='' b_wall='' b_cpu='' a_kb=0 b_kb=0
round=0
while [ "$round" -lt "$rounds" ]; do
    # shellcheck disable=SC2046 # the figures are words
    set -- $(run "$binary")
    a_wall="$a_wall $1" a_cpu="$a_cpu $2" a_images=$4
    [ "$3" -le "$a_kb" ] || a_kb=$3
    # shellcheck disable=SC2046
    set -- $(run "$binary_b")
    b_wall="$b_wall $1" b_cpu="$b_cpu $2" b_images=$4
    [ "$3" -le "$b_kb" ] || b_kb=$3
    round=$((round + 1))
done
# shellcheck disable=SC2086 # the lists are words
aw=$(median $a_wall) bw=$(median $b_wall) ac=$(median $a_cpu) bc=$(median $b_cpu)
printf '%7s %7s %7s %7s %7s %7s %6s %6s %9s\n' a_wall b_wall b/a a_cpu b_cpu b/a a_MB b_MB images
printf '%7s %7s %7.2f %7s %7s %7.2f %6d %6d %9s\n' "$aw" "$bw" \
    "$(awk "BEGIN { print $bw / $aw }")" "$ac" "$bc" "$(awk "BEGIN { print $bc / $ac }")" \
    $((a_kb / 1024)) $((b_kb / 1024)) "$a_images/$b_images"
[ "$a_images" = "$b_images" ] || { echo "the builds wrote different numbers of images" >&2; exit 1; }
