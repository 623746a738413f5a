#!/usr/bin/env bash
# Runs the reader fuzzer for a bounded time on the seed files (new inputs go
# to a temporary folder); exits non-zero on any crash the fuzzer finds. The
# input that crashed is kept in fuzz-findings/ of the folder the run started in.
set -uo pipefail
fuzzer=$(realpath "$1")
seeds=$(realpath "$2")
seconds=${3:-20}
findings="$PWD/fuzz-findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$fuzzer" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=65536 \
  -print_final_stats=1 >"$work/log" 2>&1
rc=$?
if [ "$rc" -ne 0 ]; then
  tail -n 60 "$work/log"
  mkdir -p "$findings"
  cp -- crash-* leak-* timeout-* oom-* slow-unit-* "$findings"/ 2>/dev/null
  echo "fuzzer exit $rc; the inputs it stopped on are in $findings"
  exit "$rc"
fi
tail -n 15 "$work/log"
