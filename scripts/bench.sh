#!/usr/bin/env bash
# The benchmarks (bench/): the library beside the raw C APIs in the same run.
#
# scripts/bench.sh [-j N] [benchmark options...]
#   Builds build-bench (Release) and runs every benchmark program: five
#   repetitions in random interleaving, then the median of each case and, for
#   each pair <Case>_qdb / <Case>_raw (same arguments), the ratio of their
#   medians (library time / raw time; 1.00 is as fast as the raw C API).
#   Extra options go to every program (e.g. --benchmark_filter=Scan). The
#   element batch is measured against the test servers, which it starts.
#
# scripts/bench.sh --instructions [--build <tree>]
#   For each per-row case: the instructions per row that callgrind counts in
#   the function holding the measured loop (one call of it, library and raw,
#   and their ratio), beside the wall-clock medians per row of the same two
#   benchmarks (five interleaved repetitions); then the blocks allocated per
#   row and the heap per cell of a grid load, from the heap-counting build of
#   the same program. Instruction counts repeat to a few parts per million:
#   they are the figures to quote.
#
# scripts/bench.sh --growth [--build <tree>]
#   The cursor scan, the record walk and the grid load at 10,000, 100,000 and
#   1,000,000 rows: wall-clock time per row (median of three) and heap per row
#   (the most the scan and the walk hold while they run; what a loaded grid
#   keeps), library and raw.
#
# Both counting modes build their own RelWithDebInfo tree
# ($QDB_BUILD_DIR/build-bench-instructions) unless --build names one already
# built (for instance an older checkout's, to compare). They need no test server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=settings.sh
source "$root/scripts/settings.sh"
take_jobs_option "$@"
set -- ${args[@]+"${args[@]}"}
"$root/scripts/install-deps.sh" bench

# Each per-row case: name | program | library benchmark | its function | raw
# benchmark | its function | rows per call. The reads by name are set beside
# the same reads by index, both through the library.
scan=korean:0/cp:65001/rows:100000
instruction_cases=(
  "cursor scan, ASCII texts, 65001|cursor_scan|CursorScan_qdb/$scan|*ScanOnce_qdb*|CursorScan_raw/$scan|*ScanOnce_raw*|100000"
  "cursor scan, Korean texts, 65001|cursor_scan|CursorScan_qdb/korean:1/cp:65001/rows:100000|*ScanOnce_qdb*|CursorScan_raw/korean:1/cp:65001/rows:100000|*ScanOnce_raw*|100000"
  "cursor scan, Korean texts, 949|cursor_scan|CursorScan_qdb/korean:1/cp:949/rows:100000|*ScanOnce_qdb*|CursorScan_raw/korean:1/cp:949/rows:100000|*ScanOnce_raw*|100000"
  "reads by name (raw: the library by index)|cursor_scan|CursorScanByName_qdb/$scan|*ScanByNameOnce_qdb*|CursorScan_qdb/$scan|*ScanOnce_qdb*|100000"
  "prepared inserts, 65001|statement_insert|StatementInsert_qdb/cp:65001|*InsertOnce_qdb*|StatementInsert_raw/cp:65001|*InsertOnce_raw*|100000"
  "prepared inserts, Korean under 949|statement_insert|StatementInsert_qdb/cp:949|*InsertOnce_qdb*|StatementInsert_raw/cp:949|*InsertOnce_raw*|100000"
  "record walk (Query, MoveNext)|binding_walk|Walk_qdb/rows:100000|*WalkOnce_qdb*|Walk_raw/rows:100000|*WalkOnce_raw*|100000"
  "record adds (SetAdd, Update)|binding_walk|Adds_qdb/iterations:1|*AddsOnce_qdb*|Adds_raw/iterations:1|*AddsOnce_raw*|10000"
  "grid first load (GetDBDataAll)|grid_load|GridFirstLoad_qdb/rows:100000|*FirstLoadOnce_qdb*|GridFirstLoad_raw/rows:100000|*FirstLoadOnce_raw*|100000"
  "archive store, 1,000 values|archive_store|ArchiveStore_qdb/1000|*StoreOnce_qdb*|ArchiveStore_raw/1000|*StoreOnce_raw*|1000"
)

# Each growth case: name | program | library benchmark | raw benchmark (both
# without the row count) | the heap counter to show.
growth_cases=(
  "cursor scan, ASCII texts, 65001|cursor_scan|CursorScan_qdb/korean:0/cp:65001|CursorScan_raw/korean:0/cp:65001|peak_heap_per_row"
  "record walk (Query, MoveNext)|binding_walk|Walk_qdb|Walk_raw|peak_heap_per_row"
  "grid first load (GetDBDataAll)|grid_load|GridFirstLoad_qdb|GridFirstLoad_raw|kept_heap_per_row"
)
growth_rows=(10000 100000 1000000)

# Instructions of one call of function in one benchmark, run once under callgrind.
count_instructions() {
  local exe=$1 filter=$2 function=$3 out
  out=$(mktemp /tmp/qdb-callgrind-XXXXXX.out)
  valgrind --tool=callgrind --toggle-collect="$function" --callgrind-out-file="$out" \
    "$exe" --benchmark_filter="^${filter}\$" --benchmark_min_time=0 >/dev/null 2>&1
  sed -n 's/^summary: //p' "$out"
  rm -f "$out"
}

# Runs the benchmarks of exe that match the filter, with the given options,
# and prints one line per benchmark and number: name, field, value (times in
# nanoseconds). Reads the JSON report, which keeps every counter exactly.
run_fields() {
  local exe=$1 filter=$2 json
  shift 2
  json=$(mktemp /tmp/qdb-bench-XXXXXX.json)
  "$exe" --benchmark_filter="$filter" --benchmark_out="$json" --benchmark_out_format=json "$@" >/dev/null 2>&1 ||
    { echo "bench: $exe failed" >&2; rm -f "$json"; return 1; }
  awk '
    function ns(t, unit) { return unit == "s" ? t * 1e9 : unit == "ms" ? t * 1e6 : unit == "us" ? t * 1e3 : t }
    /"benchmarks":/ { inside = 1 }
    !inside { next }
    /^ *"name":/ { name = $0; sub(/^ *"name": "/, "", name); sub(/",?$/, "", name); n = 0 }
    /^ *"time_unit":/ { unit = $2; gsub(/[",]/, "", unit) }
    /^ *"[a-z_]+": -?[0-9.e+-]+,?$/ { key = $1; gsub(/[":]/, "", key); value = $2; sub(/,$/, "", value); field[++n] = key; val[n] = value }
    /^ *}/ && name != "" {
      for (i = 1; i <= n; i++) {
        v = val[i]
        if (field[i] == "real_time" || field[i] == "cpu_time") v = ns(v, unit)
        printf "%s %s %.10g\n", name, field[i], v
      }
      name = ""
    }' "$json"
  rm -f "$json"
}

# The value of field for benchmark name in run_fields output.
field_of() { awk -v name="$2" -v field="$3" '$1 == name && $2 == field { print $3; exit }' <<<"$1"; }

# Escapes a benchmark name for a filter (a regular expression).
regex() { sed 's/[][().*+?^$|\\]/\\&/g' <<<"$1"; }

choose_counting_tree() {
  build="$build_root/build-bench-instructions"
  if [ "${1:-}" = "--build" ]; then
    build=$(cd "$2" && pwd)
  else
    "$root/scripts/build.sh" "$build" -DQDB_BUILD_BENCHMARKS=ON -DQDB_BUILD_TESTS=OFF -DQDB_BUILD_EXAMPLES=OFF
  fi
}

if [ "${1:-}" = "--instructions" ]; then
  shift
  choose_counting_tree "$@"
  printf "%-44s %32s   %s\n" "per row" "instructions (callgrind)" "wall clock (median of 5 interleaved)"
  printf "%-44s %10s %10s %8s   %10s %10s %8s\n" "" library raw ratio library raw ratio
  for entry in "${instruction_cases[@]}"; do
    IFS='|' read -r name program library libraryFunction raw rawFunction rows <<<"$entry"
    exe="$build/bench/bench_$program"
    lib=$(count_instructions "$exe" "$library" "$libraryFunction")
    base=$(count_instructions "$exe" "$raw" "$rawFunction")
    if [ -z "$lib" ] || [ -z "$base" ]; then
      echo "bench: no count for $name (is $exe built?)" >&2
      exit 1
    fi
    fields=$(run_fields "$exe" "^($(regex "$library")|$(regex "$raw"))\$" --benchmark_repetitions=5 \
      --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true)
    libTime=$(field_of "$fields" "${library}_median" real_time)
    rawTime=$(field_of "$fields" "${raw}_median" real_time)
    awk -v name="$name" -v lib="$lib" -v raw="$base" -v rows="$rows" -v lt="$libTime" -v rt="$rawTime" 'BEGIN {
      printf "  %-42s %10.0f %10.0f %8.3f   %8.1f ns %7.1f ns %8.2f\n", name, lib / rows, raw / rows, lib / raw,
        lt / rows, rt / rows, (rt > 0 ? lt / rt : 0) }'
  done
  heap=$(run_fields "$build/bench/bench_grid_load_heap" '^GridFirstLoad_(qdb|raw)/rows:100000$' --benchmark_min_time=0)
  printf "%-44s %10s %10s\n" "grid first load, heap (counted)" library raw
  for counter in allocs_per_row heap_per_cell; do
    awk -v name="$counter" -v lib="$(field_of "$heap" GridFirstLoad_qdb/rows:100000 "$counter")" \
      -v raw="$(field_of "$heap" GridFirstLoad_raw/rows:100000 "$counter")" \
      'BEGIN { label = name == "allocs_per_row" ? "blocks allocated per row" : "heap bytes per cell"
               printf "  %-42s %10.1f %10.1f\n", label, lib, raw }'
  done
  exit 0
fi

if [ "${1:-}" = "--growth" ]; then
  shift
  choose_counting_tree "$@"
  printf "%-34s %9s   %24s   %30s\n" "growth, per row" rows "wall clock (median of 3)" "heap bytes (counted)"
  printf "%-34s %9s   %9s %9s %6s   %10s %10s %8s\n" "" "" library raw ratio library raw ""
  for entry in "${growth_cases[@]}"; do
    IFS='|' read -r name program library raw counter <<<"$entry"
    for rows in "${growth_rows[@]}"; do
      lib="$library/rows:$rows" base="$raw/rows:$rows"
      filter="^($(regex "$lib")|$(regex "$base"))\$"
      times=$(run_fields "$build/bench/bench_$program" "$filter" --benchmark_repetitions=3 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true)
      heap=$(run_fields "$build/bench/bench_${program}_heap" "$filter" --benchmark_min_time=0)
      awk -v name="$name" -v rows="$rows" -v lt="$(field_of "$times" "${lib}_median" real_time)" \
        -v rt="$(field_of "$times" "${base}_median" real_time)" -v lh="$(field_of "$heap" "$lib" "$counter")" \
        -v rh="$(field_of "$heap" "$base" "$counter")" -v counter="$counter" 'BEGIN {
          printf "  %-32s %9d   %6.1f ns %6.1f ns %6.2f   %10.1f %10.1f %s\n", name, rows, lt / rows, rt / rows,
            (rt > 0 ? lt / rt : 0), lh, rh, (counter == "kept_heap_per_row" ? "kept" : "peak") }'
      name=""
    done
  done
  exit 0
fi

build="$build_root/build-bench"
QDB_BUILD_TYPE=Release "$root/scripts/build.sh" "$build" -DQDB_BUILD_BENCHMARKS=ON \
  -DQDB_BUILD_TESTS=OFF -DQDB_BUILD_EXAMPLES=OFF

# The element batch is measured against the PostgreSQL test server.
# shellcheck source=use-test-servers.sh
source "$root/scripts/use-test-servers.sh"

results=$(mktemp /tmp/qdb-bench-XXXXXX.txt)
status=0
for exe in "$build"/bench/bench_*; do
  [ -x "$exe" ] || continue
  case $exe in *_heap) continue ;; esac # the counting builds: for --instructions and --growth
  echo "== $(basename "$exe")"
  : >"$results"
  if ! "$exe" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true \
      --benchmark_out="$results" --benchmark_out_format=console "$@"; then
    status=1
    continue
  fi
  # Console lines: name, real time, unit, cpu time, unit, iterations, counters.
  # (Not the CSV form: it drops the cases whose counters differ from the first.)
  awk '
    function ns(t, unit) { return unit == "s" ? t * 1e9 : unit == "ms" ? t * 1e6 : unit == "us" ? t * 1e3 : t }
    $1 ~ /_median$/ {
      name = $1; sub(/_median$/, "", name)
      median[name] = ns($2, $3); unit[name] = $3; shown[name] = $2
      order[++n] = name
    }
    END {
      printf "%-48s %14s\n", "median (real time)", ""
      for (i = 1; i <= n; i++) printf "  %-46s %12.3f %s\n", order[i], shown[order[i]], unit[order[i]]
      printf "%-48s\n", "ratio library / raw"
      for (i = 1; i <= n; i++) {
        lib = order[i]
        if (lib !~ /_qdb(\/|$)/) continue
        raw = lib; sub(/_qdb/, "_raw", raw)
        if (raw in median && median[raw] > 0) printf "  %-46s %12.2f\n", lib, median[lib] / median[raw]
      }
    }' "$results"
done
rm -f "$results"
exit $status
