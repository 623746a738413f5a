#!/usr/bin/env bash
# kvf calc as an ERP runs it: one request of POSITIONS one-sash windows of
# varied sizes on the demo catalog, the whole process timed (median of ROUNDS
# runs, with the fastest and the slowest) and its peak memory; also the same
# order written out by `kvf order dump`, and PNG sketches of 100 positions.
#   bench/kvf_calc.sh [BUILD_DIR] [POSITIONS] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
positions=${2:-1000}
rounds=${3:-5}
kvf=$build/src/cli/kvf
work=$(mktemp -d /tmp/kvf-calc.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$kvf" catalog build "$root/data/catalog" "$work/catalog" >/dev/null
python3 - "$root/data/requests/window.json" "$work/request.json" "$positions" <<'PY'
import json, sys
request = json.load(open(sys.argv[1]))
one = request["positions"][0]
out = []
for i in range(int(sys.argv[3])):
    p = json.loads(json.dumps(one))
    p["outline"]["B"] = 600 + (i * 7) % 500      # 600..1099 mm
    p["outline"]["H"] = 1000 + (i * 13) % 700    # 1000..1699 mm
    out.append(p)
request["positions"] = out
json.dump(request, open(sys.argv[2], "w"), ensure_ascii=False)
PY
measure() {  # name, command...: prints the median, range and peak memory of ROUNDS runs
  local name=$1
  shift
  : >"$work/times"
  local rss=0
  for _ in $(seq 1 "$rounds"); do
    local start end
    start=$(date +%s.%N)
    if [ -x /usr/bin/time ]; then
      /usr/bin/time -f "%M" -o "$work/rss" "$@" >"$work/stdout"
      rss=$(tail -1 "$work/rss")
    else
      "$@" >"$work/stdout"
    fi
    end=$(date +%s.%N)
    echo "$start $end" >>"$work/times"
  done
  python3 - "$work/times" "$rss" "$name" <<'PY'
import statistics, sys
t = sorted(float(e) - float(s) for s, e in (l.split() for l in open(sys.argv[1])))
print(f"{sys.argv[3]}: median {statistics.median(t):.3f} s [{t[0]:.3f}-{t[-1]:.3f}], "
      f"peak {int(sys.argv[2]) / 1024:.0f} MiB")
PY
  cp "$work/times" "$work/times.$name"
}
measure "kvf calc, $positions positions" "$kvf" calc "$work/request.json" --catalog "$work/catalog"
"$kvf" calc "$work/request.json" --catalog "$work/catalog" --out "$work/order.kfo370" >/dev/null
measure "kvf order dump, $positions positions" "$kvf" order dump "$work/order.kfo370"
python3 - "$work/request.json" "$work/hundred.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
r["positions"] = r["positions"][:100]
json.dump(r, open(sys.argv[2], "w"), ensure_ascii=False)
PY
measure "kvf calc, 100 positions" "$kvf" calc "$work/hundred.json" --catalog "$work/catalog"
measure "kvf calc, 100 positions with PNG sketches" \
  "$kvf" calc "$work/hundred.json" --catalog "$work/catalog" --sketch-dir "$work/sketches"
python3 - "$work/times.kvf calc, 100 positions" "$work/times.kvf calc, 100 positions with PNG sketches" <<'PY'
import statistics, sys
def median(f):
    return statistics.median(float(e) - float(s) for s, e in (l.split() for l in open(f)))
print(f"PNG sketch per position: {(median(sys.argv[2]) - median(sys.argv[1])) * 10:.1f} ms (medians' difference / 100)")
PY
