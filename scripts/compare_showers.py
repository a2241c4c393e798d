#!/usr/bin/env python3
"""Predicts every shower of examples/showers.csv with the program and compares
the best prediction with the observed shower.

The program scans examples/showers.csv for the year 2026 (`shower scan`, one
CSV record for each shower's parent and arc: the best method's values). For
each shower: the arc (pre- or post-perihelion) whose best method predicts a
solar longitude nearer the observed maximum, that method's radiant, Vg and
solar longitude rounded as the program's screens round them, the observed
values, and the angular distance between the predicted and the observed
radiant. Prints a Markdown table.

Usage: scripts/compare_showers.py [path/to/shower]
"""
import csv
import io
import math
import os
import subprocess
import sys
from decimal import Decimal, ROUND_HALF_UP

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SHOWERS = os.path.join(ROOT, "examples", "showers.csv")


def scan(program):
    """The records of the scan, two for each shower in the order of the file."""
    out = subprocess.run([program, "scan", SHOWERS, "--year", "2026"], capture_output=True, timeout=120,
                         check=True)
    return list(csv.DictReader(io.StringIO(out.stdout.decode("utf-8"))))


def screen(x, decimals):
    """x rounded to the decimals as the screens round it (its 16 significant
    digits, then half up), and the screen's text of it (no zero before the
    point)."""
    q = Decimal("%.15e" % x).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    text = f"{abs(q):.{decimals}f}"
    if text.startswith("0."):
        text = text[1:]
    if q < 0:
        text = "-" + text
    return float(q), text


def separation(ra1, dec1, ra2, dec2):
    """Angle between two directions on the sphere [degrees] (haversine form)."""
    r = math.pi / 180
    a = math.sin((dec2 - dec1) * r / 2) ** 2 + math.cos(dec1 * r) * math.cos(dec2 * r) * math.sin((ra2 - ra1) * r / 2) ** 2
    return 2 * math.asin(min(1.0, math.sqrt(a))) / r


def longitude_gap(a, b):
    d = abs(a - b) % 360
    return min(d, 360 - d)


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "shower")
    showers = list(csv.DictReader(open(SHOWERS)))
    records = scan(program)
    assert len(records) == 2 * len(showers), "two records (pre- and post-perihelion arc) for each shower"
    print("| shower | parent | arc, method | D | α | δ | Vg | L | obs. α | obs. δ | obs. Vg | obs. L | Δ radiant |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for k, s in enumerate(showers):
        obs_L, obs_ra, obs_dec, obs_vg = (float(s[key]) for key in ("obs_L", "obs_ra", "obs_dec", "obs_vg"))
        candidates = []
        for r in records[2 * k:2 * k + 2]:
            if r["status"] != "ok":
                continue
            candidates.append(dict(arc="-" if r["arc"] == "pre" else "+", letter=r["method"],
                                   ra=screen(float(r["alpha"]), 1)[0], dec=screen(float(r["delta"]), 1)[0],
                                   vg=screen(float(r["vg"]), 2)[0], L=screen(float(r["solar_longitude"]), 1)[0],
                                   D=screen(float(r["d"]), 3)[1]))
        if not candidates:
            print(f"| {s['shower_name']} | {s['parent']} | no method | | | | | | {obs_ra:g} | {obs_dec:g} | {obs_vg:g} | {obs_L:g} | |")
            continue
        p = min(candidates, key=lambda c: longitude_gap(c["L"], obs_L))
        sep = separation(p["ra"], p["dec"], obs_ra, obs_dec)
        print(f"| {s['shower_name']} | {s['parent']} | {p['arc']} {p['letter']} | {p['D']} | {p['ra']:.1f} | {p['dec']:.1f} | "
              f"{p['vg']:.1f} | {p['L']:.1f} | {obs_ra:g} | {obs_dec:g} | {obs_vg:g} | {obs_L:g} | {sep:.1f}° |")


if __name__ == "__main__":
    main()
