#!/bin/bash
# kivaro-array.sbatch and merge-manifests.sh on a real Slurm cluster: one node
# on localhost, started in a temporary folder and stopped at the end.
# Usage, as root (slurmd runs jobs as their owners only as root):
#   slurm_array_test.sh KIVARO_EXPORT FFMPEG SCRIPTS_DIR
set -euo pipefail

exporter=$(realpath "$1")
ffmpeg=$2
scripts=$(realpath "$3")
tasks=3

fail() {
    echo "FAIL: $*"
    exit 1
}

for tool in munged mungekey slurmctld slurmd sbatch scontrol sinfo scancel; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing; install Debian's slurm-wlm and munge (scripts/setup.sh does)"
done
[ "$(id -u)" -eq 0 ] || fail "run as root: slurmd cannot start jobs otherwise"

tmp=$(mktemp -d)
export SLURM_CONF=$tmp/slurm.conf

# Runs the command until it succeeds, for at most $1 seconds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

seconds_since() {
    LC_ALL=C awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - start }'
}

gone_or_zombie() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    [[ ${stat##*) } == Z* ]]
}

stop_daemon() {
    local pid
    pid=$(cat "$1" 2>/dev/null) || return 0
    kill "$pid" 2>/dev/null || return 0
    wait_for 15 gone_or_zombie "$pid" || kill -KILL "$pid"
}

no_job_running() {
    ! scontrol -o show jobs 2>/dev/null | grep -E 'JobState=(RUNNING|COMPLETING|CONFIGURING)' >/dev/null
}

show_logs() {
    local log
    for log in "$tmp"/logs/*.out "$tmp"/log/*.log "$tmp"/munge/munged.log; do
        [ -f "$log" ] || continue
        echo "--- ${log#"$tmp"/} (last lines)"
        tail -n 8 "$log"
    done
}

cleanup() {
    local status=$?
    set +e
    if [ "$status" -ne 0 ]; then
        show_logs
    fi
    # A job left running would keep its processes after slurmd has gone.
    if [ -f "$tmp/slurmctld.pid" ]; then
        scancel --user="$(id -un)" 2>/dev/null
        wait_for 15 no_job_running
    fi
    stop_daemon "$tmp/slurmd.pid"
    stop_daemon "$tmp/slurmctld.pid"
    stop_daemon "$tmp/munge/munged.pid"
    rm -rf "$tmp"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Another cluster on this machine, or a parallel run of this test, keeps its ports.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 30000))
        if [ "$port" != "${1-}" ] && ! port_in_use "$port"; then
            echo "$port"
            return
        fi
    done
}

# --- cluster
started=$(date +%s.%N)
mkdir -p "$tmp/state" "$tmp/spool" "$tmp/log" "$tmp/logs"
# munged refuses a socket in folders that others cannot search, and as root
# its default seed folder.
chmod 755 "$tmp"
mkdir -m 755 "$tmp/munge"
mungekey -c -k "$tmp/munge/munge.key"
munged --socket="$tmp/munge/socket" --key-file="$tmp/munge/munge.key" \
    --pid-file="$tmp/munge/munged.pid" --log-file="$tmp/munge/munged.log" \
    --seed-file="$tmp/munge/munged.seed" </dev/null >/dev/null 2>&1 ||
    fail "munged did not start"

controller_port=$(free_port)
node_port=$(free_port "$controller_port")
cat >"$SLURM_CONF" <<EOF
ClusterName=kivaro-test
SlurmctldHost=localhost
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
AuthType=auth/munge
# A requeued job waits cred_expire seconds (120 by default) before it may start again.
AuthInfo=socket=$tmp/munge/socket,cred_expire=20
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
# The node keeps CPUs=2 on a machine with fewer.
SlurmdParameters=config_overrides
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd.log
NodeName=localhost NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
# -c: no saved state, so "idle" can only come from this slurmd registering.
slurmctld -c </dev/null >/dev/null 2>&1 || fail "slurmctld did not start"
slurmd -N localhost </dev/null >/dev/null 2>&1 || fail "slurmd did not start"
node_idle() {
    [ "$(sinfo -h -n localhost -o %T 2>/dev/null)" = idle ]
}
wait_for 60 node_idle || fail "the node is not idle after 60 s: $(sinfo -h -o '%T %E' 2>&1)"
echo "cluster: munged, slurmctld, slurmd -N localhost (ports $controller_port, $node_port);" \
    "node idle after $(seconds_since "$started") s"

# --- movies: 20 frames each; two share a file name; one is no movie at all
movies=$tmp/movies
good_movies=("a/clip.mp4" "b/clip.mp4" "c.mp4" "with space.mp4" "映画 1.mp4" "映画 2.mkv")
mkdir -p "$movies/a" "$movies/b"
outputs=()
for movie in "${good_movies[@]}"; do
    outputs+=(-pix_fmt yuv420p "$movies/$movie")
done
# One ffmpeg for all: starting it takes longer than encoding a movie.
"$ffmpeg" -v error -f lavfi -i testsrc2=size=64x48:rate=10:duration=2 "${outputs[@]}" ||
    fail "ffmpeg could not make the movies"
echo "not a movie" >"$movies/broken.mp4"
list=$tmp/movies.txt
# Not in sorted order: the shards come from the sorted list.
for movie in broken.mp4 "${good_movies[@]}"; do
    echo "$movies/$movie"
done | sort -r >"$list"
echo "movies: ${#good_movies[@]} of 20 frames at 64x48 and broken.mp4, listed in movies.txt"

# --- the array, then the merge
cd "$tmp"
out="export 出力"
started=$(date +%s.%N)
array_job=$(KIVARO_EXPORT=$exporter sbatch --parsable --array=1-$tasks \
    --output="$tmp/logs/task-%a.out" "$scripts/kivaro-array.sbatch" "$list" "$out" \
    -i 5 --name '{dir}_{movie}_{frame}' -q)
array_job=${array_job%%;*}
merge_job=$(sbatch --parsable --dependency="afterany:$array_job" --output="$tmp/logs/merge.out" \
    "$scripts/merge-manifests.sh" "$list" "$out")
merge_job=${merge_job%%;*}
# Single frames of the same list: --one keeps what is in the folder, as every task must.
one_out="one 出力"
one_job=$(KIVARO_EXPORT=$exporter sbatch --parsable --array=1-$tasks \
    --output="$tmp/logs/one-%a.out" "$scripts/kivaro-array.sbatch" "$list" "$one_out" \
    --one 7 --name '{dir}_{movie}_{frame}' -q)
one_job=${one_job%%;*}

jobs_ended() {
    ! { scontrol -o show job "$array_job" && scontrol -o show job "$merge_job" &&
        scontrol -o show job "$one_job"; } 2>/dev/null |
        grep -o 'JobState=[A-Z_]*' |
        grep -Ev '=(COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY)$' >/dev/null
}
wait_for 180 jobs_ended || fail "the jobs have not ended after 180 s"
echo "array jobs $array_job and $one_job ($tasks tasks each) and merge job $merge_job" \
    "(afterany) ended after $(seconds_since "$started") s"

# "exit:signal" of a job, or of one task of the array.
exit_code() {
    scontrol -o show job "$1" | grep -E "${2:+ArrayTaskId=$2 }" | grep -o 'ExitCode=[0-9:]*' |
        cut -d= -f2 || true
}

movie_names() {
    sed -n 's/^{"movie":"\([^"]*\)".*/\1/p' "$@" | LC_ALL=C sort -u
}

# --- each task did its own shard of the sorted list, and nothing else
LC_ALL=C sort "$list" >"$tmp/sorted.txt"
for ((task = 1; task <= tasks; task++)); do
    manifest=$out/manifests/task-$task.jsonl
    [ -f "$manifest" ] || fail "task $task wrote no manifest"
    awk -v task="$task" -v tasks="$tasks" '(NR - task) % tasks == 0' "$tmp/sorted.txt" |
        LC_ALL=C sort >"$tmp/shard-$task.txt"
    diff <(movie_names "$manifest") "$tmp/shard-$task.txt" >/dev/null ||
        fail "task $task did movies outside its shard:$(printf '\n%s' "$(movie_names "$manifest")")"
    expected_exit=0:0
    grep -q '/broken\.mp4$' "$tmp/shard-$task.txt" && expected_exit=1:0
    actual_exit=$(exit_code "$array_job" "$task")
    [ "$actual_exit" = "$expected_exit" ] ||
        fail "task $task ended with exit $actual_exit, expected $expected_exit"
    one_exit=$(exit_code "$one_job" "$task")
    [ "$one_exit" = "$expected_exit" ] ||
        fail "--one task $task ended with exit $one_exit, expected $expected_exit"
    printf '  task %d: exit %s, %d images, from %s\n' "$task" "${actual_exit%:*}" \
        "$(grep -c '"frame":' "$manifest")" \
        "$(sed "s|^$movies/||" "$tmp/shard-$task.txt" | paste -sd, | sed 's/,/, /g')"
done

# --- the single frames: frame 7 of every movie, each by one task
cat "$one_out"/manifests/task-*.jsonl |
    sed -n 's/^{"movie":"\([^"]*\)","frame":\([0-9]*\),.*/\1\t\2/p' >"$tmp/one.tsv"
for movie in "${good_movies[@]}"; do
    frames=$(awk -F'\t' -v movie="$movies/$movie" '$1 == movie { print $2 }' "$tmp/one.tsv" |
        paste -sd,)
    [ "$frames" = 7 ] || fail "--one 7: $movie has frames '$frames' in the manifests, expected 7"
done
one_on_disk=$(find "$one_out" -type f ! -path "$one_out/manifests/*" | wc -l)
[ "$one_on_disk" -eq "${#good_movies[@]}" ] ||
    fail "$one_on_disk files in the --one output folder, expected ${#good_movies[@]}"
echo "  --one 7: one image of each movie"

# --- the merged manifest: every image once, on disk as described; one outcome per movie
merged=$out/manifest.jsonl
[ -f "$merged" ] || fail "the merge step wrote no $merged"
sed -n 's/^{"movie":"\([^"]*\)","frame":\([0-9]*\),.*"path":"\([^"]*\)",.*"bytes":\([0-9]*\)}$/\1\t\2\t\3\t\4/p' \
    "$merged" >"$tmp/images.tsv"
for movie in "${good_movies[@]}"; do
    frames=$(awk -F'\t' -v movie="$movies/$movie" '$1 == movie { print $2 }' "$tmp/images.tsv" |
        sort -n | paste -sd,)
    [ "$frames" = "0,5,10,15" ] || fail "$movie: frames '$frames' in the manifest, expected 0,5,10,15"
    outcomes=$(grep -F "{\"movie\":\"$movies/$movie\",\"outcome\":" "$merged" |
        grep -o '"outcome":"[^"]*","images":[0-9]*' || true)
    [ "$outcomes" = '"outcome":"complete","images":4' ] ||
        fail "$movie: outcome lines '$outcomes', expected one complete with 4 images"
done
grep -q "^{\"movie\":\"$movies/broken.mp4\",\"outcome\":\"\(failed\|refused\)\"" "$merged" ||
    fail "broken.mp4 has no failed or refused line"
image_count=$((${#good_movies[@]} * 4))
[ "$(wc -l <"$tmp/images.tsv")" -eq "$image_count" ] ||
    fail "$(wc -l <"$tmp/images.tsv") image lines, expected $image_count"
[ "$(cut -f3 "$tmp/images.tsv" | sort -u | wc -l)" -eq "$image_count" ] ||
    fail "two image lines name the same file"
while IFS=$'\t' read -r movie frame path bytes; do
    [ -f "$path" ] || fail "$path of frame $frame of $movie is not there"
    [ "$(stat -c %s "$path")" -eq "$bytes" ] || fail "$path: $(stat -c %s "$path") bytes, manifest says $bytes"
done <"$tmp/images.tsv"
on_disk=$(find "$out" -type f ! -path "$out/manifests/*" ! -path "$merged" | wc -l)
[ "$on_disk" -eq "$image_count" ] || fail "$on_disk files in the output folder, expected $image_count"

merge_exit=$(exit_code "$merge_job")
[ "$merge_exit" = 1:0 ] || fail "the merge step ended with exit $merge_exit, expected 1 for broken.mp4"
grep -q "^  \(failed\|refused\) .*/broken\.mp4" "$tmp/logs/merge.out" ||
    fail "the merge step did not name broken.mp4"
echo "  merge: exit 1, as broken.mp4 did not complete"
sed "s|$tmp/||g; s/^/    /" "$tmp/logs/merge.out"
echo "  frames 0,5,10,15 of each movie written once, each movie in one task's manifest only"

# --- a task cancelled mid-run and requeued keeps what it recorded and completes its movie
requeue_movies=$tmp/requeue
mkdir -p "$requeue_movies"
# Long enough that the task is still writing when it is cancelled.
"$ffmpeg" -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=20 \
    -pix_fmt yuv420p "$requeue_movies/long.mp4" -t 2 -pix_fmt yuv420p "$requeue_movies/short.mp4" ||
    fail "ffmpeg could not make the movies to requeue"
printf '%s\n' "$requeue_movies/long.mp4" "$requeue_movies/short.mp4" >"$tmp/requeue.txt"
requeue_out="requeue 出力"
requeue_job=$(KIVARO_EXPORT=$exporter sbatch --parsable --array=1-2 --requeue \
    --output="$tmp/logs/requeue-%a.out" "$scripts/kivaro-array.sbatch" "$tmp/requeue.txt" \
    "$requeue_out" -i 1 --ext png --png-compression 9 -q)
requeue_job=${requeue_job%%;*}
task_manifest=$requeue_out/manifests/task-1.jsonl

image_lines() {
    local count
    count=$(grep -c '"frame":' "$task_manifest" 2>/dev/null)
    echo "${count:-0}"
}
writing() {
    [ "$(image_lines)" -ge 3 ]
}
# The state of a task of the requeue job.
task_state() {
    scontrol -o show job "${requeue_job}_$1" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2
}
task_in_state() {
    [[ $(task_state "$1") =~ ^($2)$ ]]
}
ended='COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY'
wait_for 120 writing || fail "task 1 wrote no images in 120 s (state $(task_state 1))"
scancel "${requeue_job}_1"
wait_for 60 task_in_state 1 CANCELLED || fail "task 1 is $(task_state 1) 60 s after scancel"
grep -q '"outcome":"complete"' "$task_manifest" &&
    fail "long.mp4 was complete before task 1 was cancelled; the test needs a longer movie"
first_attempt=$(grep '"frame":' "$task_manifest")
first_images=$(image_lines)

scontrol requeue "${requeue_job}_1" || fail "scontrol requeue ${requeue_job}_1 failed"
# Restarts=1 tells the second attempt's end from the first's.
second_attempt_ended() {
    scontrol -o show job "${requeue_job}_1" 2>/dev/null | grep -q ' Restarts=1 ' &&
        task_in_state 1 "$ended"
}
wait_for 240 second_attempt_ended || fail "the requeued task 1 is $(task_state 1) after 240 s"
wait_for 60 task_in_state 2 "$ended" || fail "task 2 has not ended"
for task in 1 2; do
    task_exit=$(exit_code "$requeue_job" "$task")
    [ "$task_exit" = 0:0 ] || fail "task $task of the requeued array ended with exit $task_exit"
done
[ "$(grep '"frame":' "$task_manifest" | head -n "$first_images")" = "$first_attempt" ] ||
    fail "the requeued task lost or changed the image lines of its first attempt"

bash "$scripts/merge-manifests.sh" "$tmp/requeue.txt" "$requeue_out" >"$tmp/logs/requeue-merge.out" ||
    fail "after the requeue, the merge says: $(cat "$tmp/logs/requeue-merge.out")"
requeue_merged=$requeue_out/manifest.jsonl
sed -n 's/^{"movie":"[^"]*","frame":\([0-9]*\),.*"path":"\([^"]*\)",.*"bytes":\([0-9]*\)}$/\1\t\2\t\3/p' \
    "$requeue_merged" >"$tmp/requeued.tsv"
long_frames=$(grep -F "\"movie\":\"$requeue_movies/long.mp4\",\"frame\":" "$requeue_merged" |
    sed 's/.*"frame":\([0-9]*\),.*/\1/' | sort -n | paste -sd,)
[ "$long_frames" = "$(seq -s, 0 499)" ] ||
    fail "long.mp4 has not frames 0 to 499 once each in the merged manifest"
while IFS=$'\t' read -r frame path bytes; do
    [ "$(stat -c %s "$path" 2>/dev/null)" = "$bytes" ] ||
        fail "$path of frame $frame is not on disk with the $bytes bytes the manifest says"
done <"$tmp/requeued.tsv"
requeue_on_disk=$(find "$requeue_out" -type f ! -path "$requeue_out/manifests/*" \
    ! -path "$requeue_merged" | wc -l)
[ "$requeue_on_disk" -eq "$(wc -l <"$tmp/requeued.tsv")" ] ||
    fail "$requeue_on_disk images on disk, $(wc -l <"$tmp/requeued.tsv") in the merged manifest"
echo "  requeue: task 1 cancelled after $first_images of 500 images, requeued, completed;" \
    "$requeue_on_disk images on disk, each in the merged manifest once"
echo "PASS: every task's share written once; a requeued task resumes from its manifest"
