#!/usr/bin/env bash
# Runs the fuzz targets of fuzz/ for as long as asked:
#   scripts/fuzz.sh [-j N] [seconds] [target...]
# Builds their tree ($QDB_BUILD_DIR/build-fuzz, clang-14 with libFuzzer, the
# address and undefined-behaviour sanitizers), then runs each named target
# (default: all of them, at once) for the given seconds (default 60) from its
# seed corpus fuzz/<target>/corpus/. Inputs that reach code the corpus does not
# are merged into it (-merge=1), to be committed. A crash, a leak, a timeout or
# running out of memory fails the command; the input that did it is kept in
# build-fuzz/artifacts/<target>/. The test command runs every target for a few
# seconds through ctest instead (label fuzz), keeping nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=settings.sh
source "$root/scripts/settings.sh"
take_jobs_option "$@"
set -- "${args[@]+"${args[@]}"}"
seconds=60
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
all=(text_convert archive_load create_parse format workbook jet_answer)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for target in "${targets[@]}"; do
  [ -d "$root/fuzz/$target/corpus" ] || { echo "fuzz: no target $target (there are: ${all[*]})" >&2; exit 2; }
done

"$root/scripts/install-deps.sh" test
build_fuzz_tree
make_scratch fuzz

# fuzz_one <target>: runs it, then merges what it found into the tree's corpus.
fuzz_one() {
  local target=$1 artifacts=$fuzz_tree/artifacts/$1 found=$work/$1 log=$work/$1.log status=0
  mkdir -p "$artifacts" "$found"
  "$fuzz_tree/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$found" "$root/fuzz/$target/corpus" >"$log" 2>&1 || status=$?
  local runs before after
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  before=$(find "$root/fuzz/$target/corpus" -type f | wc -l)
  "$fuzz_tree/fuzz_$target" -merge=1 "$root/fuzz/$target/corpus" "$found" >>"$log" 2>&1 || status=$?
  after=$(find "$root/fuzz/$target/corpus" -type f | wc -l)
  if [ $status -eq 0 ]; then
    echo "fuzz: $target: ${runs:-?} executions in ${seconds} s, nothing found; corpus $before -> $after"
  else
    echo "fuzz: $target FAILED after ${runs:-?} executions (input kept in $artifacts):" >&2
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" >&2 || tail -n 20 "$log" >&2
  fi
  return $status
}

pids=()
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
