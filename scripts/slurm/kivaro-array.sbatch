#!/bin/bash
# Writes the stills of a list of movies as a Slurm job array: kivaro-export
# reads its task's share of the list from Slurm's array variables, so every
# movie goes to exactly one task.
#
# Usage:
#   sbatch --array=1-N kivaro-array.sbatch MOVIES.txt OUTDIR [kivaro-export options...]
#   sbatch --dependency=afterany:JOBID merge-manifests.sh MOVIES.txt OUTDIR
#
# MOVIES.txt holds one movie path per line. Relative paths, here and inside
# the list, start from the folder sbatch was run in. All images go into
# OUTDIR; task K writes its manifest to OUTDIR/manifests/task-K.jsonl.
# A task run again (scontrol requeue, a node that failed, the same array
# submitted once more) resumes from its manifest: movies it completed are
# left alone, the others go on from their first image not on disk whole.
# To start afresh, give a new OUTDIR.
# merge-manifests.sh joins them into OUTDIR/manifest.jsonl and names every
# movie that did not complete; afterany lets it run when tasks have failed.
# A task cannot see the movies of the others: when two movies in different
# folders share a file name, put {dir} in --name so their images stay apart.
# kivaro-export is $KIVARO_EXPORT when set, else the one on PATH.
#
# Example, every 5th frame, named after each movie's folder too:
#   job=$(sbatch --parsable --array=1-3 kivaro-array.sbatch movies.txt out \
#         -i 5 --name '{dir}_{movie}_{frame}')
#   sbatch --dependency=afterany:"$job" merge-manifests.sh movies.txt out
#
#SBATCH --job-name=kivaro-export
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: sbatch --array=1-N kivaro-array.sbatch MOVIES.txt OUTDIR [kivaro-export options...]" >&2
    exit 2
fi
movies=$1
out_dir=$2
shift 2

if [ -z "${SLURM_ARRAY_TASK_ID-}" ]; then
    echo "kivaro-array.sbatch: not an array task; submit it with sbatch --array=1-N" >&2
    exit 2
fi
# shellcheck disable=SC2153 # Slurm sets every SLURM_ARRAY_TASK_* of an array task.
# kivaro-export counts shards from the lowest task id up; steps or lists of ids
# would leave some shards to no task.
if [ $((SLURM_ARRAY_TASK_MAX - SLURM_ARRAY_TASK_MIN + 1)) -ne "$SLURM_ARRAY_TASK_COUNT" ]; then
    echo "kivaro-array.sbatch: give --array a plain range such as 1-$SLURM_ARRAY_TASK_COUNT" >&2
    exit 2
fi
shard=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1))

exporter=${KIVARO_EXPORT:-kivaro-export}
if ! command -v "$exporter" >/dev/null; then
    echo "kivaro-array.sbatch: cannot run '$exporter'; put kivaro-export on PATH or set KIVARO_EXPORT" >&2
    exit 2
fi

# A rerun of the task must add to what its earlier attempt recorded: without
# --skip-existing the manifest would start empty and the images on disk
# would be refused as already there. --dry-run writes nothing to resume.
resume=(--skip-existing)
for option in "$@"; do
    case $option in --skip-existing | --dry-run) resume=() ;; esac
done

mkdir -p "$out_dir/manifests"
# Images of other tasks share OUTDIR, so nothing already there may be cleared.
exec "$exporter" --from "$movies" -o "$out_dir" \
    --manifest "$out_dir/manifests/task-$shard.jsonl" --clear no "${resume[@]}" "$@"
