#!/usr/bin/env python3
"""Runs every example of examples/ through the program and compares the best
prediction with the observed shower.

For each shower: the arc (pre- or post-perihelion) whose best method predicts a
solar longitude nearer the observed maximum, that method's radiant, Vg and solar
longitude, the observed values, and the angular distance between the predicted
and the observed radiant. Prints a Markdown table.

Usage: scripts/compare_showers.py [path/to/shower]
"""
import csv
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run(program, script):
    with open(script, "rb") as f:
        out = subprocess.run([program], stdin=f, capture_output=True, timeout=60, check=True)
    return out.stdout.decode("ascii")


def parse(screen):
    """The rows of the geocentric screen by (arc, letter), and the best methods."""
    rows = {}
    for m in re.finditer(r"^ ([-A-Z])([A-Z+])    (.{5})  (.{5})  (.{6})  (.{6})    (.{5})   (.{4}) (.{4})   (.{6})$",
                         screen, re.M):
        arc, letter = ("-", m.group(2)) if m.group(1) == "-" else ("+", m.group(1))
        rows[(arc, letter)] = dict(ra=float(m.group(3)), dec=float(m.group(4)), vg=float(m.group(5)),
                                   L=float(m.group(7)), date=f"{m.group(8)} {m.group(9).strip()}",
                                   D=m.group(10).strip())
    best = {}
    for arc, pattern in (("-", r"PRE-PERIHELION ARC:  ([A-Z])"), ("+", r"POST-PERIHELION ARC: ([A-Z])")):
        found = re.search(pattern, screen)
        if found:
            best[arc] = found.group(1)
    return rows, best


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
    showers = list(csv.DictReader(open(os.path.join(ROOT, "examples", "showers.csv"))))
    print("| shower | parent | arc, method | D | α | δ | Vg | L | obs. α | obs. δ | obs. Vg | obs. L | Δ radiant |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for s in showers:
        screen = run(program, os.path.join(ROOT, "examples", s["shower_code"] + ".txt"))
        rows, best = parse(screen)
        obs_L, obs_ra, obs_dec, obs_vg = (float(s[k]) for k in ("obs_L", "obs_ra", "obs_dec", "obs_vg"))
        candidates = [(arc, best[arc]) for arc in best if (arc, best[arc]) in rows]
        if not candidates:
            print(f"| {s['shower_name']} | {s['parent']} | no method | | | | | | {obs_ra:g} | {obs_dec:g} | {obs_vg:g} | {obs_L:g} | |")
            continue
        arc, letter = min(candidates, key=lambda c: longitude_gap(rows[c]["L"], obs_L))
        p = rows[(arc, letter)]
        sep = separation(p["ra"], p["dec"], obs_ra, obs_dec)
        print(f"| {s['shower_name']} | {s['parent']} | {arc} {letter} | {p['D']} | {p['ra']:.1f} | {p['dec']:.1f} | "
              f"{p['vg']:.1f} | {p['L']:.1f} | {obs_ra:g} | {obs_dec:g} | {obs_vg:g} | {obs_L:g} | {sep:.1f}° |")


if __name__ == "__main__":
    main()
