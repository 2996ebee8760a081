# shellcheck shell=sh
# Sourced by the benchmark scripts, so that they read their options, find
# their program and make the 1080p clip one way.

root=$(cd "$(dirname "$0")/.." && pwd)
build="build-bench"
binary=
work=/tmp/kivaro-bench

# Sets each option's variable (--seconds-4k sets seconds_4k) from its value.
# Takes --seconds, --repeat, --build, --binary and --work, and the options
# the script names in its first argument.
read_options() { # "own options" arguments...
    taken="--seconds --repeat --build --binary --work $1"
    shift
    while [ $# -gt 0 ]; do
        case " $taken " in
        *" $1 "*) ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
        esac
        [ $# -ge 2 ] || { echo "$1 needs a value" >&2; exit 2; }
        eval "$(printf '%s' "${1#--}" | tr - _)=\$2"
        shift 2
    done
    case "$build" in /*) ;; *) build="$root/$build" ;; esac
}

# Sets bench: the program --binary names, else `target` built for release.
find_bench() { # target
    if [ -n "$binary" ]; then
        bench=$binary
        return
    fi
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" --target "$1" -j2 >/dev/null
    bench="$build/bench/$1"
}

# Written aside first, so that a run called off leaves no half clip to reuse.
generate() { # clip ffmpeg-arguments...
    generated=$1
    shift
    [ ! -f "$generated" ] || return 0
    mkdir -p "$(dirname "$generated")"
    echo "Generating $generated"
    ffmpeg -v error -y "$@" "$generated.new.mp4"
    mv "$generated.new.mp4" "$generated"
}

# Sets clip_1080p, made once per length: H.264 at 30 fps, a key frame every
# 250 frames, 3 B-frames, $seconds long.
make_clip_1080p() {
    clip_1080p="$work/clip_${seconds}s.mp4"
    generate "$clip_1080p" -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$seconds" \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p \
        -g 250 -keyint_min 250 -sc_threshold 0 -bf 3
}

# Sets clip_4k, made once per length: HEVC 3840x2160 at 30 fps, the same
# groups, $seconds_4k long.
make_clip_4k() {
    clip_4k="$work/clip_4k_hevc_${seconds_4k}s.mp4"
    generate "$clip_4k" -f lavfi -i "testsrc2=size=3840x2160:rate=30:duration=$seconds_4k" \
        -c:v libx265 -preset veryfast -pix_fmt yuv420p \
        -x265-params log-level=error:keyint=250:min-keyint=250:scenecut=0:bframes=3
}
