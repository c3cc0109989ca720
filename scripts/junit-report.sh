#!/usr/bin/env bash
# Reads the JUnit XML that `ctest --output-junit` writes:
#
#   scripts/junit-report.sh counts <file.xml>
#       prints "<passed> <failed> <skipped>"
#   scripts/junit-report.sh skips <tree>=<file.xml>...
#       lists every skipped test under its reason, with the trees it was
#       skipped in; the reason is the test's own skip message (GoogleTest's
#       "Skipped" line, or the last line of any other test's output)
#
# A test that ctest could not run at all (no executable) counts as failed.
set -euo pipefail

# One tab-separated line per test: tree, outcome (passed, failed, skipped), name, reason.
outcomes() {
  awk -v tree="$1" '
    function unescape(text) {
      gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
      gsub(/&apos;/, "\047", text); gsub(/&#10;/, " ", text); gsub(/&amp;/, "\\&", text)
      return text
    }
    function attribute(line, key,    rest) {
      if (!match(line, key "=\"[^\"]*\"")) return ""
      rest = substr(line, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
      return unescape(rest)
    }
    function finish(   outcome, reason) {
      if (name == "") return
      if (status == "run") outcome = "passed"
      else if (status == "notrun" && (message ~ /^SKIP_/ || message == "Disabled")) outcome = "skipped"
      else outcome = "failed"
      reason = skipReason != "" ? skipReason : lastLine
      if (outcome == "failed" && status == "notrun") reason = "not run: " message
      gsub(/\t/, " ", reason)
      printf "%s\t%s\t%s\t%s\n", tree, outcome, name, outcome == "passed" ? "" : reason
      name = ""
    }
    /<testcase / {
      finish()
      name = attribute($0, "name"); sub(/  # GetParam\(\) = .*/, "", name)
      status = attribute($0, "status")
      message = ""; skipReason = ""; lastLine = ""; afterSkipped = 0; inOutput = 0
      next
    }
    /<skipped message=/ { message = attribute($0, "message"); next }
    {
      line = $0
      if (sub(/^[ \t]*<system-out>/, "", line)) inOutput = 1
      if (!inOutput) next
      done = sub(/<\/system-out>.*/, "", line)
      line = unescape(line)
      if (afterSkipped && skipReason == "" && line != "") skipReason = line
      if (line ~ /: Skipped$/) {
        afterSkipped = 1
        # A skip message on the same line as the word itself.
        if (line !~ /^[^ ]*:[0-9]+: Skipped$/) { reason = line; sub(/: Skipped$/, "", reason); skipReason = reason }
      }
      if (line != "" && line !~ /^\[  SKIPPED \]/ && line !~ /^\[/) lastLine = line
      if (done) inOutput = 0
    }
    END { finish() }
  ' "$2"
}

case "${1:-}" in
counts)
  outcomes tree "$2" | awk -F'\t' '
    { count[$2]++ }
    END { printf "%d %d %d\n", count["passed"], count["failed"], count["skipped"] }'
  ;;
skips)
  shift
  for pair in "$@"; do
    outcomes "${pair%%=*}" "${pair#*=}"
  done | awk -F'\t' '
    $2 == "skipped" {
      key = $4 SUBSEP $3
      if (!(key in trees)) { order[++n] = key; if (!($4 in count)) reasons[++r] = $4; count[$4]++ }
      trees[key] = (key in trees) ? trees[key] ", " $1 : $1
      runs++
    }
    END {
      total = 0
      for (i = 1; i <= r; i++) total += count[reasons[i]]
      if (total == 0) { print "no test was skipped"; exit }
      printf "skipped: %d tests (%d runs over the trees), by reason:\n", total, runs
      for (i = 1; i <= r; i++) {
        printf "  %s (%d):\n", reasons[i], count[reasons[i]]
        for (j = 1; j <= n; j++) {
          split(order[j], part, SUBSEP)
          if (part[1] == reasons[i]) printf "    %s  [%s]\n", part[2], trees[order[j]]
        }
      }
    }'
  ;;
*)
  echo "usage: $0 counts <file.xml> | skips <tree>=<file.xml>..." >&2
  exit 2
  ;;
esac
