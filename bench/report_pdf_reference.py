#!/usr/bin/python3
"""A reference PDF writer beside ours: reportlab (Python) writes the same
words at the same places as the PDFs given, the DejaVu font embedded as
ours is. The words and their boxes are read with pdftotext before the clock
starts; the time printed is reportlab's writing only, the median of the rounds.

    report_pdf_reference.py ROUNDS OUT.pdf IN.pdf [IN.pdf ...]
"""
import html
import re
import statistics
import subprocess
import sys
import time

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def pages_of(pdf):
    """[(width, height, [(x, y_top, height, word)])] in points."""
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True, check=True).stdout
    pages = []
    for m in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', out, re.S):
        words = [(float(x0), float(y0), float(y1) - float(y0), html.unescape(w))
                 for x0, y0, x1, y1, w in re.findall(
                     r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', m.group(3))]
        pages.append((float(m.group(1)), float(m.group(2)), words))
    return pages


def write(pages, out):
    pdfmetrics.registerFont(TTFont("DejaVuSans", FONT))
    c = canvas.Canvas(out)
    for width, height, words in pages:
        c.setPageSize((width, height))
        for x, top, h, word in words:
            size = max(h / 1.17, 1)  # the box is about 1.17 em high
            c.setFont("DejaVuSans", size)
            c.drawString(x, height - top - h * 0.78, word)
        c.showPage()
    c.save()


def main():
    rounds, out, inputs = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    documents = [pages_of(pdf) for pdf in inputs]
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        for i, pages in enumerate(documents):
            write(pages, f"{out}.{i}.pdf")
        times.append(time.perf_counter() - start)
    words = sum(len(w) for pages in documents for _, _, w in pages)
    print(f"reportlab: {len(documents)} files, {sum(len(p) for p in documents)} pages, {words} words: "
          f"{statistics.median(times):.3f} s [{min(times):.3f}-{max(times):.3f}]")


if __name__ == "__main__":
    main()
