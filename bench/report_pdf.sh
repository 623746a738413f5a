#!/bin/sh
# The fittings list and material list of a 500-position order to PDF, ours
# (built and written, kvf_report_bench) beside reportlab writing the same
# words (bench/report_pdf_reference.py, /usr/bin/python3 with Debian's
# python3-reportlab). Run from the build folder: ../bench/report_pdf.sh [rounds]
set -eu
rounds=${1:-5}
here=$(dirname "$0")
./bench/kvf_report_bench --benchmark_filter=DemoTemplatesOf500Positions --benchmark_repetitions="$rounds" \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_(median|mean)"
tmp=$(dirname "$(mktemp -u)")
if /usr/bin/python3 -c "import reportlab" 2>/dev/null; then
  /usr/bin/python3 "$here/report_pdf_reference.py" "$rounds" "$tmp/kvf_bench_reference" \
    "$tmp/kvf_bench_fittings_spec.pdf" "$tmp/kvf_bench_order_materials.pdf"
else
  echo "reportlab is not installed: apt-get install python3-reportlab" >&2
fi
