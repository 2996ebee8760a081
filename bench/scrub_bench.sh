#!/bin/sh
# Times scrubbing as the window does it: a step forward, > held down for 30
# steps, a step back from the start, middle and end of a group of pictures,
# < held down for 30 steps, a random seek, and the key frame a drag shows at
# once. Each frame is read at the size of the picture control. Prints one
# table per clip, the median and 90th percentile in milliseconds, and the
# process's peak memory.
#
#   bench/scrub_bench.sh [--seconds S] [--seconds-4k S] [--repeat N] [--holds N]
#                        [--seed N] [--view WxH] [--build DIR | --binary FILE]
#                        [--work DIR]
#
# The 1080p clip is the one compare_ffmpeg.sh makes (H.264, 30 fps, a key frame
# every 250 frames, 3 B-frames), 20 s long unless --seconds asks otherwise; the
# 4K clip is HEVC (libx265, 3840x2160, 30 fps, the same groups), 10 s unless
# --seconds-4k asks otherwise. Each is generated once per length into the work
# folder, which compare_ffmpeg.sh shares by default.
# --repeat is the number of random positions per measurement, --holds the
# number of times > and < are each held; --seed picks the positions, the same for every
# build. --view is the picture's box, by default the window's first size.
# --binary times a scrub_bench built before, for example from older sources.
# A step back decodes again from the key frame, so the 4K clip takes minutes on
# two cores. Other work on the machine moves the figures: compare runs made
# back to back, not across days.
set -eu

. "$(dirname "$0")/common.sh"
seconds=20
seconds_4k=10
repeat=20
holds=3
seed=1
view=
read_options "--seconds-4k --holds --seed --view" "$@"
find_bench scrub_bench
make_clip_1080p
make_clip_4k

options="--repeat $repeat --holds $holds --seed $seed"
[ -z "$view" ] || options="$options --view $view"
for clip in "$clip_1080p" "$clip_4k"; do
    echo
    echo "clip: $clip, $(nproc) cores"
    # shellcheck disable=SC2086 # the options are words without spaces
    "$bench" "$clip" $options
done
