#!/usr/bin/env bash
# Builds the benchmarks in build-bench and runs every one of them: five
# repetitions in random interleaving, then prints the median of each case and,
# for each pair <Case>_qdb / <Case>_raw (same arguments), the ratio of their
# medians (library time / raw time; 1.00 means as fast as the raw C API).
# Extra arguments go to every benchmark executable (e.g. --benchmark_filter=Scan);
# -j N sets the build jobs. The tree is $QDB_BUILD_DIR/build-bench.
#
# scripts/bench.sh --instructions [--build <folder>] counts instead, with
# callgrind, the instructions per row of each per-row case, library and raw,
# one case at a time and one iteration each, counting only the function that
# holds the measured loop. It builds its own RelWithDebInfo tree
# ($QDB_BUILD_DIR/build-bench-instructions) unless --build names an already
# built one (for instance an older checkout's, to compare). Needs no test server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=settings.sh
source "$root/scripts/settings.sh"
take_jobs_option "$@"
set -- ${args[@]+"${args[@]}"}
"$root/scripts/install-deps.sh" bench

# Each case: name | program | library benchmark | its function | raw benchmark | its function | rows per call.
instruction_cases=(
  "cursor scan, ASCII and Korean texts, 65001|cursor_scan|CursorScan_qdb/cp:65001|*ScanOnce_qdb*|CursorScan_raw/cp:65001|*ScanOnce_raw*|100000"
  "cursor scan, ASCII and Korean texts, 949|cursor_scan|CursorScan_qdb/cp:949|*ScanOnce_qdb*|CursorScan_raw/cp:949|*ScanOnce_raw*|100000"
  "prepared inserts, 65001|statement_insert|StatementInsert_qdb/cp:65001|*InsertOnce_qdb*|StatementInsert_raw/cp:65001|*InsertOnce_raw*|100000"
  "prepared inserts, 949|statement_insert|StatementInsert_qdb/cp:949|*InsertOnce_qdb*|StatementInsert_raw/cp:949|*InsertOnce_raw*|100000"
  "record walk (Query, MoveNext)|binding_walk|Walk_qdb|*Walk_qdb*|Walk_raw|*Walk_raw*|100000"
  "record adds (SetAdd, Update)|binding_walk|Adds_qdb/iterations:1|*Adds_qdb*|Adds_raw/iterations:1|*Adds_raw*|10000"
  "grid load (GetDBDataAll, fresh control)|grid_load|GridFirstLoad_qdb|*FirstLoadOnce_qdb*|GridFirstLoad_raw|*FirstLoadOnce_raw*|100000"
)

# Instructions of one benchmark's function, run once under callgrind.
count_instructions() {
  local exe=$1 filter=$2 function=$3 out
  out=$(mktemp /tmp/qdb-callgrind-XXXXXX.out)
  valgrind --tool=callgrind --toggle-collect="$function" --callgrind-out-file="$out" \
    "$exe" --benchmark_filter="^${filter}\$" --benchmark_min_time=0 >/dev/null 2>&1
  sed -n 's/^summary: //p' "$out"
  rm -f "$out"
}

if [ "${1:-}" = "--instructions" ]; then
  shift
  build="$build_root/build-bench-instructions"
  if [ "${1:-}" = "--build" ]; then
    build=$(cd "$2" && pwd)
    shift 2
  else
    "$root/scripts/build.sh" "$build" -DQDB_BUILD_BENCHMARKS=ON -DQDB_BUILD_TESTS=OFF -DQDB_BUILD_EXAMPLES=OFF
  fi
  printf "%-46s %14s %14s\n" "instructions per row" "library" "raw"
  for entry in "${instruction_cases[@]}"; do
    IFS='|' read -r name program library libraryFunction raw rawFunction rows <<<"$entry"
    exe="$build/bench/bench_$program"
    lib=$(count_instructions "$exe" "$library" "$libraryFunction")
    base=$(count_instructions "$exe" "$raw" "$rawFunction")
    if [ -z "$lib" ] || [ -z "$base" ]; then
      echo "bench: no count for $name (is $exe built?)" >&2
      exit 1
    fi
    awk -v name="$name" -v lib="$lib" -v raw="$base" -v rows="$rows" \
      'BEGIN { printf "  %-44s %14.0f %14.0f\n", name, lib / rows, raw / rows }'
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
