#!/bin/sh
# Times how long the window's UI thread stalls while a user scrubs: the real
# main window, shown offscreen and driven by key and mouse events, with a 5 ms
# timer ticking on its UI thread; a stall is the largest gap between two ticks.
# On the 4K clip: a step back to the frame before a key frame (in a clip of one
# group, from its last frame), a drag of the current line across the bar, and
# > and < each held down; on the 1080p clip: > and < held down, and a run with
# the playback box unchecked, every 30th frame, from the click on Start until
# Start can be clicked again. Which frame the view shows is told by its
# pixels, against every frame read apart. Prints one table per clip and
# program: the median and largest stall in milliseconds over the repetitions,
# wall and CPU seconds, and the milliseconds from the key, the release or the
# let-go until the view shows the bar's frame. For the holds also the presses
# the window was handed by the let-go, the frames the view showed a second
# while held, how far past the bar's position at the let-go the view went
# (largest; above 0 is a fault), and how many frames the bar and the view
# moved on after it. A run's row counts the images it wrote.
#
#   bench/ui_stall.sh [--seconds S] [--seconds-4k S] [--repeat N] [--hold-seconds S]
#                     [--keys timer|queued] [--rows LIST] [--rounds N]
#                     [--build DIR | --binary FILE] [--binary-b FILE] [--work DIR]
#
# The clips are the ones scrub_bench.sh makes, in the same work folder: 1080p
# H.264 20 s long and 4K HEVC 10 s long unless --seconds and --seconds-4k ask
# otherwise, both 30 fps with a key frame every 250 frames.
# --repeat is the number of repetitions per measurement, --hold-seconds how
# long a key is held. A held key repeats 30 times a second; --keys timer sends
# the repeats from a timer on the UI thread, so that those due while it is
# busy never come (client-side repeat, as on Wayland); --keys queued posts them
# from a thread of their own, so that they wait in the queue (as X11 does).
# --rows picks measurements: step-back, drag, hold-right, hold-left, playback.
# --binary times a ui_stall built before, for example this program built
# against older sources; --binary-b names a second one, and the two take turns
# on each clip, --rounds times each (2 by default when there are two).
# Other work on the machine moves the figures: compare runs made back to back.
set -eu

. "$(dirname "$0")/common.sh"
seconds=20
seconds_4k=10
repeat=3
hold_seconds=3
keys=timer
rows=
rounds=
binary_b=
read_options "--seconds-4k --hold-seconds --keys --rows --rounds --binary-b" "$@"
if [ -n "$binary_b" ] && [ ! -x "$binary_b" ]; then
    echo "$binary_b is not a program" >&2
    exit 2
fi
if [ -z "$rounds" ]; then
    rounds=1
    [ -z "$binary_b" ] || rounds=2
fi
find_bench ui_stall
make_clip_1080p
make_clip_4k

# Those of the measurements given that --rows names too; all without it.
pick_rows() { # comma-separated measurements
    if [ -z "$rows" ]; then
        echo "$1"
        return
    fi
    picked=
    for row in $(echo "$1" | tr , ' '); do
        case ",$rows," in
        *",$row,"*) picked="$picked${picked:+,}$row" ;;
        esac
    done
    echo "$picked"
}

measure() { # label program clip rows
    [ -n "$4" ] || return 0
    echo
    echo "$1: $2"
    echo "clip: $3, $(nproc) cores"
    QT_QPA_PLATFORM=offscreen "$2" "$3" --repeat "$repeat" --hold-seconds "$hold_seconds" \
        --keys "$keys" --rows "$4" --work "$work"
}

for clip in "$clip_4k" "$clip_1080p"; do
    if [ "$clip" = "$clip_4k" ]; then
        clip_rows=$(pick_rows step-back,drag,hold-right,hold-left)
    else
        clip_rows=$(pick_rows hold-right,hold-left,playback)
    fi
    round=1
    while [ "$round" -le "$rounds" ]; do
        measure "A, round $round" "$bench" "$clip" "$clip_rows"
        [ -z "$binary_b" ] || measure "B, round $round" "$binary_b" "$clip" "$clip_rows"
        round=$((round + 1))
    done
done
