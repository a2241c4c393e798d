#!/usr/bin/python3
"""A scan of 1.5 million lines of the MPC's minor-planet orbits (MPCORB.DAT's
size), made by repeating the fixture lines of tests/data/asteroids/, on 12
threads (the machine's other users keep the rest), with its time and peak
memory by /usr/bin/time -v. Not a test: a measurement for the README.

    /usr/bin/python3 bench/mpcorb_scan.py [build/shower] [lines] [jobs]

The reading alone is timed by bench/catalogue_bench.cpp (-DSHOWER_BENCH=ON).
"""
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "shower")
lines = int(sys.argv[2]) if len(sys.argv) > 2 else 1500000
jobs = sys.argv[3] if len(sys.argv) > 3 else "12"

fixture = []
for name in ("comets_as_mpcorb.txt", "nea.txt"):
    with open(os.path.join(ROOT, "tests", "data", "asteroids", name)) as f:
        fixture += f.read().splitlines()

with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as out:
    for k in range(lines):
        out.write(fixture[k % len(fixture)] + "\n")
    path = out.name
try:
    size = os.path.getsize(path)
    start = time.monotonic()
    run = subprocess.run(["/usr/bin/time", "-v", program, "scan", path, "--year", "2026", "--jobs", jobs],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    seconds = time.monotonic() - start
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))
    closing = [l for l in run.stderr.splitlines() if l.startswith("shower scan:")]
    print("%d lines (%.0f MB) on %s threads: %.1f s, %.0f objects/s, peak memory %.1f MiB"
          % (lines, size / 1e6, jobs, seconds, lines / seconds, peak / 1024))
    print(closing[-1] if closing else run.stderr[-500:])
finally:
    os.unlink(path)
