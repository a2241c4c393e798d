#!/usr/bin/python3
"""Writes the asteroid-format fixtures of tests/data/asteroids/ from the comet
list tests/data/ELEMENTS.COMET, so that one orbit stands in three forms:

  comets_as_mpcorb.txt            the MPC's minor-planet orbit lines (MPCORB.DAT's format)
  comets_by_mean_anomaly.csv      a JPL small-body database export by mean anomaly
                                  (full_name,a,e,i,om,w,ma,epoch)
  comets_by_perihelion_time.csv   the same orbits by perihelion time (full_name,q,e,i,om,w,tp), the
                                  passage nearest the epoch (the list's moved by whole periods)

for a selection of the list's comets with e < 1: a = q/(1 - e), n = k/a^1.5
(k = 0.01720209895, Gauss's constant), M = n (epoch - tp) at the epoch
2026 January 1.0 TT (JD 2461041.5, packed K2611). It also writes nea.txt, a
few near-Earth asteroids in the MPC's format with elements written for the
README's example (rounded values, not a source of elements).

Run from the repository's root: /usr/bin/python3 scripts/make_asteroid_fixtures.py
"""
import math
import os

K = 0.01720209895            # Gauss's constant [AU^(3/2) / day]
EPOCH_JD = 2461041.5         # 2026 January 1.0 TT
EPOCH_PACKED = "K2611"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "data", "asteroids")

# Comets always taken (the parents of well-known showers), then every
# STEP-th comet of the list with e < 1.
KNOWN = ("1P/Halley", "2P/Encke", "3D/Biela", "21P/Giacobini-Zinner", "26P/Grigg-Skjellerup",
         "55P/Tempel-Tuttle", "109P/Swift-Tuttle", "8P/Tuttle", "7P/Pons-Winnecke")
STEP = 60


def julian_date(year, month, day):
    """Julian date of a date of the Gregorian calendar (from 1582 October 15) or
    of the Julian calendar before (Meeus, Astronomical Algorithms, ch. 7)."""
    if month <= 2:
        year -= 1
        month += 12
    gregorian = (year, month, day) >= (1582, 10, 15)
    b = 0
    if gregorian:
        a = year // 100
        b = 2 - a + a // 4
    return math.floor(365.25 * (year + 4716)) + math.floor(30.6001 * (month + 1)) + day + b - 1524.5


def comets():
    with open(os.path.join(ROOT, "tests", "data", "ELEMENTS.COMET")) as f:
        lines = f.read().splitlines()[2:]
    for line in lines:
        name = line[0:44].strip()
        q, e = float(line[52:63]), float(line[64:74])
        incl, peri, node = float(line[75:84]), float(line[85:94]), float(line[95:104])
        tp = line[105:119].strip()
        point = tp.index(".")
        year, month, day = int(tp[:point - 4]), int(tp[point - 4:point - 2]), float(tp[point - 2:])
        yield name, q, e, incl, peri, node, julian_date(year, month, day)


def packed_provisional(k):
    """The k-th designation of 2026's first half of January, packed: K26A00A, K26A00B, ..."""
    letters = "ABCDEFGHJKLMNOPQRSTUVWXYZ"
    cycle = k // 25
    return "K26A%02d%s" % (cycle, letters[k % 25])


def mpc_line(designation, h, g, epoch, m, peri, node, incl, e, n, a, name):
    return ("%-7s %5s %5s %5s %9.5f  %9.5f  %9.5f  %9.5f  %9.7f %11.8f %11.7f  0 E2026-A01  1000  10 "
            "1990-2025 0.50 M-v 38h MPCLINUX   0000 %-28s 20251231" %
            (designation, h, g, epoch, m, peri, node, incl, e, n, a, name[:28]))


def selection():
    chosen = []
    k = 0
    for c in comets():
        name, q, e = c[0], c[1], c[2]
        # a in f11.7: below 1000 AU; the name in the 28 columns 167-194.
        if not e < 1 or not q < 10 or q / (1 - e) >= 1000 or len(name) > 28:
            continue
        if name in KNOWN or k % STEP == 0:
            chosen.append(c)
        k += 1
    return chosen


def main():
    os.makedirs(OUT, exist_ok=True)
    mpc, by_ma, by_tp = [], ["full_name,a,e,i,om,w,ma,epoch"], ["full_name,q,e,i,om,w,tp"]
    for k, (name, q, e, incl, peri, node, tp) in enumerate(selection()):
        a = q / (1 - e)
        n = math.degrees(K / a ** 1.5)
        # The perihelion passage nearest the epoch, M in (-180, 180] (the one
        # the MPC's line stands for): the list's passage moved by whole periods.
        m = (n * (EPOCH_JD - tp)) % 360.0
        near = EPOCH_JD - (m - 360.0 if m > 180.0 else m) / n
        mpc.append(mpc_line(packed_provisional(k), "15.00", " 0.15", EPOCH_PACKED, m, peri, node, incl, e, n, a, name))
        quoted = '"%s"' % name if "," in name else name
        by_ma.append("%s,%.15g,%.15g,%.15g,%.15g,%.15g,%.15g,%.15g" % (quoted, a, e, incl, node, peri, m, EPOCH_JD))
        by_tp.append("%s,%.15g,%.15g,%.15g,%.15g,%.15g,%.15g" % (quoted, q, e, incl, node, peri, near))
    for file, rows in (("comets_as_mpcorb.txt", mpc), ("comets_by_mean_anomaly.csv", by_ma),
                       ("comets_by_perihelion_time.csv", by_tp)):
        with open(os.path.join(OUT, file), "w") as f:
            f.write("\n".join(rows) + "\n")

    # Near-Earth asteroids for the README's example, in NEA.txt's form (no
    # header), with rounded elements written for it; two without a name in
    # columns 167-194, named by their packed designation unpacked.
    #         designation  H       M       peri     node    incl    e       a       name
    neas = [("00433", "10.38", 110.0, 178.9, 304.3, 10.83, 0.2227, 1.458, "(433) Eros"),
            ("01566", "16.35", 200.0, 31.4, 87.9, 22.8, 0.827, 1.078, "(1566) Icarus"),
            ("01862", "16.07", 300.0, 286.0, 35.6, 6.35, 0.560, 1.470, "(1862) Apollo"),
            ("02101", "18.83", 20.0, 42.4, 349.6, 1.33, 0.764, 1.874, "(2101) Adonis"),
            ("03200", "14.31", 150.0, 322.2, 265.2, 22.26, 0.8898, 1.271, "(3200) Phaethon"),
            ("04179", "15.16", 250.0, 277.9, 125.4, 0.45, 0.625, 2.534, "(4179) Toutatis"),
            ("K03E01H", "16.20", 60.0, 171.4, 282.9, 70.8, 0.619, 3.12, ""),
            ("K04T10G", "19.40", 330.0, 317.0, 212.9, 4.2, 0.862, 2.24, "2004 TG10"),
            ("A0345", "17.00", 90.0, 100.0, 200.0, 12.0, 0.35, 1.9, ""),
            ("K19A00A", "21.00", 10.0, 45.0, 120.0, 3.0, 0.45, 1.6, "")]
    with open(os.path.join(OUT, "nea.txt"), "w") as f:
        for designation, h, m, peri, node, incl, e, a, name in neas:
            n = math.degrees(K / a ** 1.5)
            f.write(mpc_line(designation, h, " 0.15", EPOCH_PACKED, m, peri, node, incl, e, n, a, name) + "\n")


if __name__ == "__main__":
    main()
