#!/bin/bash
# merge-manifests.sh on hand-written task manifests: what it merges, in which
# order, and which movies it calls not complete.
# Usage: merge_manifests_test.sh MERGE_SCRIPT
set -uo pipefail

merge_script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
case_number=0

fail() {
    echo "FAIL [$case_name] $*"
    failures=$((failures + 1))
}

# Starts a case in a fresh folder; the list lines follow the name.
new_case() {
    case_name=$1
    shift
    case_dir=$work/$((++case_number))
    mkdir -p "$case_dir/out/manifests"
    printf '%s\n' "$@" >"$case_dir/movies.txt"
}

# Writes task K's manifest from the remaining arguments, one line each.
task_manifest() {
    local task=$1
    shift
    printf '%s\n' "$@" >"$case_dir/out/manifests/task-$task.jsonl"
}

run_merge() {
    (cd "$case_dir" && bash "$merge_script" "$@") >"$case_dir/report" 2>&1
    status=$?
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1; it said:$(printf '\n%s' "$(cat "$case_dir/report")")"
}

expect_report() {
    diff -u <(printf '%s\n' "$@") "$case_dir/report" >"$case_dir/diff" ||
        fail "report differs:$(printf '\n%s' "$(cat "$case_dir/diff")")"
}

expect_merged() {
    diff -u <(printf '%s\n' "$@") "$case_dir/out/manifest.jsonl" >"$case_dir/diff" ||
        fail "merged manifest differs:$(printf '\n%s' "$(cat "$case_dir/diff")")"
}

image() { printf '{"movie":"%s","frame":%d,"time":0,"path":"%s_%d","width":1,"height":1,"bytes":1}' "$1" "$2" "$1" "$2"; }
movie() { printf '{"movie":"%s","outcome":"%s","images":0,"message":"%s"}' "$1" "$2" "${3-}"; }

# Names as the manifest escapes them: a quote, a backslash, a tab, a space,
# Japanese written out and as \u escapes, and a character beyond 16 bits.
new_case "every movie complete, odd names" \
    '/m/say "hi".mp4' 'C:\clips\a.mp4' "$(printf '/m/tab\there.mp4')" '/m/映画 1.mp4' \
    '/m/映画 2.mp4' '/m/🎬.mp4'
task_manifest 2 "$(image '/m/say \"hi\".mp4' 0)" "$(movie '/m/say \"hi\".mp4' complete)" \
    "$(movie 'C:\\clips\\a.mp4' complete)" "$(movie '/m/tab\there.mp4' complete)"
task_manifest 10 "$(image '/m/映画 1.mp4' 0)" "$(image '/m/映画 1.mp4' 5)" \
    "$(movie '/m/映画 1.mp4' complete)" "$(movie '/m/\u6620\u753B 2.mp4' complete)" \
    "$(movie '/m/\ud83c\udfac.mp4' complete)"
run_merge movies.txt out
expect_status 0
expect_report "merged 2 task manifests into ./out/manifest.jsonl" \
    "3 images; 6 of 6 listed movies complete"
# Task 10 after task 2, though it sorts before it as text.
expect_merged "$(cat "$case_dir/out/manifests/task-2.jsonl")" \
    "$(cat "$case_dir/out/manifests/task-10.jsonl")"

new_case "every way of not completing" \
    /m/ok.mp4 /m/failed.mp4 /m/refused.mp4 /m/stopped.mp4 /m/never.mp4 /m/redone.mp4 /m/undone.mp4
task_manifest 1 "$(movie /m/ok.mp4 complete)" "$(movie /m/failed.mp4 failed 'cannot \"read\" it')" \
    "$(movie /m/redone.mp4 failed 'first try')" "$(movie /m/redone.mp4 complete)" \
    "$(movie /m/undone.mp4 complete)" "$(movie /m/undone.mp4 interrupted)"
task_manifest 3 "$(movie /m/refused.mp4 refused 'images already there')" \
    "$(image /m/stopped.mp4 0)" "$(movie /m/stopped.mp4 interrupted)" \
    "$(movie /elsewhere/unlisted.mp4 failed 'not in the list')" \
    "$(movie /elsewhere/unlisted-ok.mp4 complete)"
run_merge movies.txt out
expect_status 1
expect_report "merged 2 task manifests into ./out/manifest.jsonl" \
    "1 images; 2 of 7 listed movies complete" \
    "not complete:" \
    '  failed       /m/failed.mp4: cannot "read" it' \
    "  refused      /m/refused.mp4: images already there" \
    "  interrupted  /m/stopped.mp4" \
    "  no outcome   /m/never.mp4: no task finished this movie" \
    "  interrupted  /m/undone.mp4" \
    "  failed       /elsewhere/unlisted.mp4: not in the list"

# Slurm killed task 1 in the middle of a line.
new_case "a task cut short" /m/a.mp4 /m/b.mp4
task_manifest 1 "$(image /m/a.mp4 0)"
printf '{"movie":"/m/a.mp4","fra' >>"$case_dir/out/manifests/task-1.jsonl"
task_manifest 2 "$(movie /m/b.mp4 complete)"
run_merge movies.txt out
expect_status 1
expect_report "merged 2 task manifests into ./out/manifest.jsonl" \
    "1 images; 1 of 2 listed movies complete" \
    "not complete:" \
    "  no outcome   /m/a.mp4: no task finished this movie"
expect_merged "$(image /m/a.mp4 0)" "$(movie /m/b.mp4 complete)"

# Names that are not UTF-8 come as bytes in "movie_bytes" (%HH), each
# manifest starting with its header line.
header='{"kivaro-manifest":1,"options":{"--ext":"jpg"}}'
new_case "names that are not UTF-8" "$(printf '/m/caf\xe9.mp4')" "$(printf '/m/100%%\xff "q".mp4')" \
    "$(printf '/m/caf\xe9 2.mp4')"
task_manifest 1 "$header" \
    '{"movie_bytes":"/m/caf%E9.mp4","frame":0,"time":0,"path_bytes":"x%E9","width":1,"height":1,"bytes":1}' \
    '{"movie_bytes":"/m/caf%E9.mp4","outcome":"complete","images":1,"message":"done"}' \
    '{"movie_bytes":"/m/100%25%FF%20%22q%22.mp4","outcome":"complete","images":0,"message":""}'
task_manifest 2 "$header" \
    '{"movie_bytes":"/m/caf%E9%202.mp4","outcome":"failed","images":0,"message":"broken"}'
run_merge movies.txt out
expect_status 1
expect_report "merged 2 task manifests into ./out/manifest.jsonl" \
    "1 images; 2 of 3 listed movies complete" \
    "not complete:" \
    "$(printf '  failed       /m/caf\xe9 2.mp4: broken')"

# Task 1 was run three times: killed, resumed with another interval (frame 5
# written again), then made again with another quality, which wrote a new
# header. Only the last run's lines count, each image once.
jpg='{"kivaro-manifest":1,"options":{"--ext":"jpg","--quality":"100"}}'
jpg90='{"kivaro-manifest":1,"options":{"--ext":"jpg","--quality":"90"}}'
new_case "tasks run again" /m/a.mp4 /m/b.mp4
task_manifest 1 "$jpg" "$(image /m/a.mp4 0)" "$(image /m/a.mp4 5)" "$(movie /m/a.mp4 interrupted)" \
    "$(image /m/a.mp4 5)" "$(image /m/a.mp4 10)" "$(movie /m/a.mp4 complete)" \
    "$jpg90" "$(image /m/a.mp4 0)" "$(movie /m/a.mp4 interrupted)"
task_manifest 2 "$jpg" "$(image /m/b.mp4 0)" "$(image /m/b.mp4 3)" "$(movie /m/b.mp4 interrupted)" \
    "$(image /m/b.mp4 3)" "$(image /m/b.mp4 6)" "$(movie /m/b.mp4 complete)"
run_merge movies.txt out
expect_status 1
expect_report "merged 2 task manifests into ./out/manifest.jsonl" \
    "4 images; 1 of 2 listed movies complete" \
    "not complete:" \
    "  interrupted  /m/a.mp4"
expect_merged "$jpg90" "$(image /m/a.mp4 0)" "$(movie /m/a.mp4 interrupted)" \
    "$(image /m/b.mp4 0)" "$(movie /m/b.mp4 interrupted)" "$(image /m/b.mp4 3)" \
    "$(image /m/b.mp4 6)" "$(movie /m/b.mp4 complete)"

# Lines ended as on Windows, and blank ones, as kivaro-export reads them.
new_case "a list with CRLF and blank lines"
printf '/m/a.mp4\r\n\r\n/m/b.mp4\r\n\n' >"$case_dir/movies.txt"
task_manifest 1 "$(movie /m/a.mp4 complete)" "$(movie /m/b.mp4 complete)"
run_merge movies.txt out
expect_status 0
expect_report "merged 1 task manifests into ./out/manifest.jsonl" \
    "0 images; 2 of 2 listed movies complete"

new_case "no task wrote anything, relative paths with = in them" /m/a.mp4
mkdir -p "$case_dir/x=1"
mv "$case_dir/movies.txt" "$case_dir/x=1/list=.txt"
rm -r "$case_dir/out"
run_merge "x=1/list=.txt" "x=1/out"
expect_status 1
expect_report "merged 0 task manifests into ./x=1/out/manifest.jsonl" \
    "0 images; 0 of 1 listed movies complete" \
    "not complete:" \
    "  no outcome   /m/a.mp4: no task finished this movie"
if [ ! -f "$case_dir/x=1/out/manifest.jsonl" ] || [ -s "$case_dir/x=1/out/manifest.jsonl" ]; then
    fail "no empty merged manifest"
fi

for arguments in "movies.txt" "movies.txt out extra" "missing.txt out"; do
    new_case "usage: $arguments" /m/a.mp4
    # shellcheck disable=SC2086 # one word per argument
    run_merge $arguments
    expect_status 2
done

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "merge-manifests.sh: all cases pass"
