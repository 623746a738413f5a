#!/usr/bin/env bash
# Four writers saving orders at once, as a firm's technologists and its ERP do:
# each runs `kvf calc --save` for its own numbers, 4 x 250 orders in all, on
# the SQLite file of a server folder and on a PostgreSQL server (a throwaway
# one from scripts/with-postgres unless KVF_TEST_PG names one). Prints orders
# per second and checks that every save is registered with its file.
#   bench/concurrent_savers.sh [BUILD_DIR] [ORDERS_PER_WRITER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
per=${2:-250}
kvf=$build/src/cli/kvf
if [ -z "${KVF_TEST_PG:-}" ]; then
  exec "$root/scripts/with-postgres" "$0" "$build" "$per"
fi
work=$(mktemp -d /tmp/kvf-savers.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
"$kvf" catalog build "$root/data/catalog" "$work/catalog" >/dev/null
run() {  # backend, registry address ("" for the folder's file)
  local backend=$1 registry=$2 server=$work/$1
  local extra=()
  [ -n "$registry" ] && extra=(--registry "$registry")
  "$kvf" config add "$backend" --catalog "$work/catalog" --server "$server" --report "$work/reports" \
    "${extra[@]}" --force 2>/dev/null
  mkdir -p "$work/requests-$backend"
  python3 - "$root/data/requests/window.json" "$work/requests-$backend" "$per" <<'PY'
import json, sys
base = json.load(open(sys.argv[1]))
for w in range(4):
    for i in range(1, int(sys.argv[3]) + 1):
        base["order"]["FOrderNo"] = f"W{w}-{i}"
        json.dump(base, open(f"{sys.argv[2]}/{w}-{i}.json", "w"))
PY
  local start end failed=0
  start=$(date +%s.%N)
  for w in 0 1 2 3; do
    (for i in $(seq 1 "$per"); do
       "$kvf" calc "$work/requests-$backend/$w-$i.json" --save --config "$backend" >/dev/null 2>>"$work/errors-$backend" || echo x
     done) >"$work/failed-$backend-$w" &
  done
  wait
  end=$(date +%s.%N)
  failed=$(cat "$work"/failed-"$backend"-* | wc -l)
  local rows files
  rows=$("$kvf" registry list --config "$backend" | wc -l)
  files=$(find "$server/Orders" -name '*.kfo370' | wc -l)
  python3 -c "import sys; n=4*$per; t=$end-$start; print(f'$backend: {n} saves by 4 writers in {t:.1f} s = {n/t:.1f} orders/s; failed $failed, rows $rows, files $files')"
}
run sqlite ""
psql -q "$KVF_TEST_PG" -c "SET client_min_messages = warning; DROP SCHEMA IF EXISTS kvf_bench CASCADE; CREATE SCHEMA kvf_bench"
run postgresql "$KVF_TEST_PG&options=-csearch_path%3Dkvf_bench"
