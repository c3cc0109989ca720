#!/usr/bin/env bash
# Builds the benchmarks in build-bench and runs every one of them: five
# repetitions in random interleaving, then prints the median of each case and,
# for each pair <Case>_qdb / <Case>_raw (same arguments), the ratio of their
# medians (library time / raw time; 1.00 means as fast as the raw C API).
# Extra arguments go to every benchmark executable (e.g. --benchmark_filter=Scan);
# -j N sets the build jobs. The tree is $QDB_BUILD_DIR/build-bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=settings.sh
source "$root/scripts/settings.sh"
take_jobs_option "$@"
set -- ${args[@]+"${args[@]}"}
"$root/scripts/install-deps.sh" bench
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
