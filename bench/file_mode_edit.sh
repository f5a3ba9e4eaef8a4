#!/usr/bin/env bash
# What a user of `harvelo tool --project FILE` waits for on large files: reading one (project_info)
# and one edit (create_element: open, change, write with the backup), timed as whole processes,
# with Python's json.load and json.dump(indent=2) of the largest file beside them.
# Usage: bench/file_mode_edit.sh [SIZES...]   (default: 10000 40000 walls; best of 3 runs each)
# Needs build/host/harvelo and build/bench/project_file_maker (scripts/build harvelo project_file_maker).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${HARVELO_BUILD_DIR:-$root/build}"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 40000)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HARVELO_HOME="$work/home" QT_QPA_PLATFORM=offscreen

# Best wall time of 3 runs in ms; "$@" is the command, run after `prepare` (if set).
best_ms() {
  local best=""
  for _ in 1 2 3; do
    [ -n "${prepare:-}" ] && eval "$prepare"
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    local ms=$(((t1 - t0) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

harvelo="$build/host/harvelo"
edit='{"kind": "column", "story": "1F", "fields": {"at": {"x": 0, "y": 0}}}'
for n in "${sizes[@]}"; do
  file="$work/walls-$n.harv"
  "$build/bench/project_file_maker" "$n" "$work/source-$n.harv"
  size=$(stat -c %s "$work/source-$n.harv")
  prepare="cp '$work/source-$n.harv' '$file'; rm -f '$work/walls-$n.bak.harv'"
  info=$(best_ms "$harvelo" tool project_info '{}' --project "$file")
  create=$(best_ms "$harvelo" tool create_element "$edit" --project "$file")
  printf '%6d walls (%5.1f MB): project_info %5d ms, create_element %5d ms\n' "$n" "$(echo "$size / 1000000" | bc -l)" "$info" "$create"
  last="$work/source-$n.harv"
done
python3 "$root/bench/python_json_baseline.py" "$last" 3
