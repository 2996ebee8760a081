#!/bin/bash
# Joins the task manifests of a kivaro-array.sbatch run into one and names
# every movie of the list that did not complete. Exits 1 when there is one.
#
# Usage, after the array (also runs without Slurm):
#   sbatch --dependency=afterany:JOBID merge-manifests.sh MOVIES.txt OUTDIR
#
# Reads OUTDIR/manifests/task-K.jsonl and writes OUTDIR/manifest.jsonl.
# A movie's last line counts, so a movie redone by a later run is judged by
# that run. A listed movie without any line counts as not complete: its task
# ended before the movie did. A name that is not UTF-8 is read from
# "movie_bytes" and compared byte for byte with the list.
#SBATCH --job-name=kivaro-merge
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: merge-manifests.sh MOVIES.txt OUTDIR" >&2
    exit 2
fi
movies=$1
out_dir=$2
if [ ! -r "$movies" ]; then
    echo "merge-manifests.sh: cannot read the movie list '$movies'" >&2
    exit 2
fi
# awk would take a relative name holding "=" for a variable to set.
case $movies in /*) ;; *) movies=./$movies ;; esac
case $out_dir in /*) ;; *) out_dir=./$out_dir ;; esac

manifests=$out_dir/manifests
merged=$out_dir/manifest.jsonl

# In task order, so the merged file reads as the array ran.
last_task=0
for file in "$manifests"/task-*.jsonl; do
    task=${file##*/task-}
    task=${task%.jsonl}
    if [[ $task =~ ^[0-9]+$ ]] && ((10#$task > last_task)); then
        last_task=$((10#$task))
    fi
done
task_files=()
for ((task = 1; task <= last_task; task++)); do
    if [ -f "$manifests/task-$task.jsonl" ]; then
        task_files+=("$manifests/task-$task.jsonl")
    fi
done

mkdir -p "$out_dir"
# A line cut short by a killed task is left out, so the merged file stays
# valid JSON Lines. A task's lines before its newest header describe images
# that were all made again, and an image written twice (a rerun with another
# interval) counts once, by its last line: the merged file has one line per
# image on disk, under the first task's header.
if [ ${#task_files[@]} -gt 0 ]; then
    LC_ALL=C awk '
    function image_key(line) {
        return match(line, /,"path(_bytes)?":"([^"\\]|\\.)*"/) ? substr(line, RSTART, RLENGTH) : ""
    }
    FNR == 1 { file_start = count }
    !/}$/ { next }
    index($0, "{\"kivaro-manifest\":") == 1 {
        count = file_start
        if (header == "" || first_file == FILENAME) {
            header = $0
            first_file = FILENAME
        }
        next
    }
    { lines[++count] = $0 }
    END {
        for (i = 1; i <= count; i++)
            last_line_of[image_key(lines[i])] = i
        if (header != "")
            print header
        for (i = 1; i <= count; i++) {
            key = image_key(lines[i])
            if (key == "" || last_line_of[key] == i)
                print lines[i]
        }
    }' "${task_files[@]}" >"$merged.part"
else
    : >"$merged.part"
fi
mv "$merged.part" "$merged"

echo "merged ${#task_files[@]} task manifests into $merged"
LC_ALL=C awk '
function hex(digits,    value, i) {
    value = 0
    for (i = 1; i <= length(digits); i++)
        value = value * 16 + index("0123456789abcdef", tolower(substr(digits, i, 1))) - 1
    return value
}

function utf8(code) {
    if (code < 128)
        return sprintf("%c", code)
    if (code < 2048)
        return sprintf("%c%c", 192 + int(code / 64), 128 + code % 64)
    if (code < 65536)
        return sprintf("%c%c%c", 224 + int(code / 4096), 128 + int(code / 64) % 64, 128 + code % 64)
    return sprintf("%c%c%c%c", 240 + int(code / 262144), 128 + int(code / 4096) % 64,
                   128 + int(code / 64) % 64, 128 + code % 64)
}

# The JSON string whose first character is at start; string_end is left on
# its closing quote.
function json_string(text, start,    decoded, i, c, code) {
    decoded = ""
    for (i = start; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == "\"") {
            string_end = i
            return decoded
        }
        if (c == "\\") {
            c = substr(text, ++i, 1)
            if (c == "u") {
                code = hex(substr(text, i + 1, 4))
                i += 4
                if (code >= 55296 && code < 56320 && substr(text, i + 1, 2) == "\\u") {
                    code = 65536 + (code - 55296) * 1024 + hex(substr(text, i + 3, 4)) - 56320
                    i += 6
                }
                c = utf8(code)
            } else if (c in unescaped) {
                c = unescaped[c]
            }
        }
        decoded = decoded c
    }
    string_end = length(text)
    return decoded
}

# A name that is not UTF-8, as kivaro-export writes it in "movie_bytes":
# bytes outside printable ASCII, "%", quote and backslash as %HH.
function percent_decoded(text,    decoded, i, c) {
    decoded = ""
    for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == "%") {
            c = sprintf("%c", hex(substr(text, i + 1, 2)))
            i += 2
        }
        decoded = decoded c
    }
    return decoded
}

function note_if_not_complete(movie) {
    if (outcome[movie] != "complete")
        not_complete[++not_complete_count] = movie
}

BEGIN {
    unescaped["b"] = "\b"; unescaped["f"] = "\f"; unescaped["n"] = "\n"
    unescaped["r"] = "\r"; unescaped["t"] = "\t"
}

FILENAME == ARGV[1] {
    # As kivaro-export reads the list.
    sub(/\r$/, "")
    if ($0 != "" && !($0 in is_listed)) {
        is_listed[$0]
        listed[++listed_count] = $0
    }
    next
}

index($0, "{\"movie\":\"") == 1 || index($0, "{\"movie_bytes\":\"") == 1 {
    if (index($0, "{\"movie\":\"") == 1)
        movie = json_string($0, 11)
    else
        movie = percent_decoded(json_string($0, 17))
    rest = substr($0, string_end + 1)
    if (rest ~ /^,"frame":/) {
        images++
    } else if (match(rest, /^,"outcome":"[^"]*"/)) {
        if (!(movie in outcome))
            seen[++seen_count] = movie
        outcome[movie] = substr(rest, 13, RLENGTH - 13)
        at = index(rest, ",\"message\":\"")
        message[movie] = at ? json_string(rest, at + 12) : ""
    }
}

END {
    for (i = 1; i <= listed_count; i++) {
        if (!(listed[i] in outcome)) {
            outcome[listed[i]] = "no outcome"
            message[listed[i]] = "no task finished this movie"
        }
        complete += outcome[listed[i]] == "complete"
        note_if_not_complete(listed[i])
    }
    for (i = 1; i <= seen_count; i++)
        if (!(seen[i] in is_listed))
            note_if_not_complete(seen[i])

    printf "%d images; %d of %d listed movies complete\n", images, complete, listed_count
    if (not_complete_count)
        print "not complete:"
    for (i = 1; i <= not_complete_count; i++) {
        movie = not_complete[i]
        printf "  %-12s %s", outcome[movie], movie
        if (message[movie] != "")
            printf ": %s", message[movie]
        printf "\n"
    }
    exit not_complete_count > 0
}
' "$movies" "$merged"
