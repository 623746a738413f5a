#!/usr/bin/env bash
# kvf catalog impact over a firm's year: ORDERS orders of 10 positions each
# (windows, astragal windows and doors of the demo requests) recalculated in
# memory against a catalog whose window handle costs 10 % more. Prints the
# whole process's time and peak memory; progress goes to standard error.
#   bench/catalog_impact.sh [BUILD_DIR] [ORDERS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
orders=${2:-1000}
kvf=$build/src/cli/kvf
work=$(mktemp -d /tmp/kvf-impact.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$kvf" catalog build "$root/data/catalog" "$work/current" >/dev/null
cp -r "$root/data/catalog" "$work/csv"
python3 - "$work/csv/Catalog.csv" <<'PY'
import csv, io, sys
rows = list(csv.reader(io.StringIO(open(sys.argv[1], encoding="utf-8", newline="").read())))
price = rows[0].index("Price")
for r in rows[1:]:
    if r[0] == "KV-HW-WH":
        r[price] = str(round(float(r[price]) * 1.1, 2))
out = io.StringIO()
csv.writer(out, lineterminator="\r\n").writerows(rows)
open(sys.argv[1], "w", encoding="utf-8", newline="").write(out.getvalue())
PY
"$kvf" catalog build "$work/csv" "$work/next" >/dev/null
python3 - "$root/data/requests" "$work/request.json" <<'PY'
import json, sys
src = sys.argv[1]
positions = []
for name in ["window", "astragal", "door", "demo_order"]:
    positions += json.load(open(f"{src}/{name}.json"))["positions"]
while len(positions) < 10:
    positions += positions
json.dump({"order": {"FOrderNo": "Б-1"}, "positions": positions[:10]}, open(sys.argv[2], "w"), ensure_ascii=False)
PY
"$kvf" calc "$work/request.json" --catalog "$work/current" --out "$work/one.kfo370" >/dev/null
mkdir "$work/orders"
for i in $(seq 1 "$orders"); do cp "$work/one.kfo370" "$work/orders/$i.kfo370"; done
start=$(date +%s.%N)
if [ -x /usr/bin/time ]; then  # GNU time (Debian package time) for the peak memory
  /usr/bin/time -f "%M" -o "$work/rss" "$kvf" catalog impact "$work/next" --orders "$work/orders" --json >"$work/out.json"
else
  echo 0 >"$work/rss"
  "$kvf" catalog impact "$work/next" --orders "$work/orders" --json >"$work/out.json"
fi
end=$(date +%s.%N)
python3 - "$work/out.json" "$start" "$end" "$work/rss" "$orders" <<'PY'
import json, sys
out = json.load(open(sys.argv[1]))
s = out["summary"]
seconds = float(sys.argv[3]) - float(sys.argv[2])
rss = int(open(sys.argv[4]).read().split()[-1]) / 1024
print(f"orders {s['orders']} x 10 positions: {seconds:.1f} s ({s['orders'] * 10 / seconds:.0f} positions/s), "
      f"peak {rss:.0f} MiB; changed {s['changed']}, unchanged {s['unchanged']}, failing {s['failing']}, "
      f"difference {s['difference']}")
PY
