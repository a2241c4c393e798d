#!/usr/bin/env python3
"""Checks the prediction methods against the showers whose parents the IAU
Meteor Data Center's list names, and whether --match finds each shower.

For every established shower of data/streamfulldata.csv (status 1) whose
parent body the list names (the first of its established solutions that
names one, without a question mark) and whose parent is in the comet list
tests/data/ELEMENTS.COMET or in the asteroid file tests/data/asteroid_parents.csv,
the program predicts the parent for the year 2026 with `shower scan --match`
(the best method of each arc). Of the two arcs the one whose predicted solar
longitude is nearer the shower's is taken, and compared with the shower's
solution of the most meteors (N) that gives a radiant: the distance of the
radiants (the solution's moved to the predicted solar longitude by its daily
drift, as the matching moves it), |Δλ☉| and |ΔVg|; and whether the arc's
best match is the shower itself. Prints a Markdown table; with --check
CODE,CODE,... it ends with status 1 when one of these showers is missing
from the table or not matched to itself, and with --readme FILE when FILE
does not hold the table as printed.

Usage: scripts/validate_matches.py [path/to/shower] [--check PER,LEO,...] [--readme README.md]
"""
import csv
import io
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SHOWERS = os.path.join(ROOT, "data", "streamfulldata.csv")
COMETS = os.path.join(ROOT, "tests", "data", "ELEMENTS.COMET")
ASTEROIDS = os.path.join(ROOT, "tests", "data", "asteroid_parents.csv")
YEAR = "2026"
# The Sun's mean motion [degrees a day]: the Gaussian constant in degrees,
# as the program moves a radiant along its drift.
SUN_PER_DAY = 0.01720209895 * 180 / math.pi


def number(text):
    t = text.strip().strip("()").strip()
    try:
        return float(t)
    except ValueError:
        return None


def solutions():
    """The lines of the list as dictionaries of the fields used here."""
    out = []
    with open(SHOWERS, encoding="utf-8", errors="replace") as f:
        for line in f:
            x = line.rstrip("\r\n").split("|")
            if len(x) < 26:
                continue
            out.append(dict(iau=int(x[1]), code=x[3].strip(), name=x[4].strip(), status=x[6].strip(),
                            L=number(x[7]), ra=number(x[8]), dec=number(x[9]), dra=number(x[10]),
                            ddec=number(x[11]), vg=number(x[12]), n=number(x[19]) or 0, parent=x[22].strip()))
    return out


# A parent's other designations: the key of the name the list gives to the
# key of the name the comet list gives. D/1819 W1 (Blanpain), lost after
# 1819, was found again as 2003 WY25 and numbered 289P (the comet list's
# 289P/Blanpain).
ALIASES = {
    "D/1819 W1": "289P",
    "2003 WY25": "289P",
}


def parent_key(name):
    """A key for a parent's name as the list and the catalogues write it:
    the number of a periodic comet (109P), the designation of another comet
    (C/1861 G1), or an asteroid's provisional designation (2003 EH1, 2005 UD,
    2009 U10) or number written alone or before a name ((3200) Phaethon,
    3200 Phaethon), never the year of a designation; a designation the
    parent has also been known by is replaced by the comet list's
    (ALIASES)."""
    name = re.sub(r"\s+", " ", name).strip()
    key = None
    m = re.match(r"^\(?(\d+)([PD])/", name)
    if m:
        key = m.group(1) + "P"
    m = m or re.match(r"^([CPDX])/\s?(-?\d+)\s?([A-Z]{1,2}\d*)\b", name)
    if m and key is None:
        key = f"{m.group(1)}/{m.group(2)} {m.group(3)}"
    # A provisional designation: the year, a half-month letter and an
    # optional second letter with its cycle count.
    m = m or re.match(r"^\(?(\d{4} [A-Z]{1,2}\d*)\)?(?=$|[\s,;/(])", name)
    if m and key is None:
        key = m.group(1)
    # A number: in parentheses, or followed by a name (a word that is not a
    # designation's letters and digits).
    m = m or re.match(r"^\((\d+)\)", name) or re.match(r"^(\d+) (?=[A-Z][a-z])", name)
    if m and key is None:
        key = m.group(1)
    return ALIASES.get(key, key)


def showers_with_parents(sols):
    """Established showers: code, name, parent's name and key, and the
    solution compared (the most meteors among those with a radiant)."""
    showers = {}
    for s in sols:
        if s["status"] != "1":
            continue
        sh = showers.setdefault(s["iau"], dict(iau=s["iau"], code=s["code"], name=s["name"], parent=None, ref=None))
        if sh["parent"] is None and s["parent"] and "?" not in s["parent"]:
            sh["parent"] = s["parent"]
        if None not in (s["L"], s["ra"], s["dec"], s["vg"]) and (sh["ref"] is None or s["n"] > sh["ref"]["n"]):
            sh["ref"] = s
    return [sh for sh in showers.values() if sh["parent"] and parent_key(sh["parent"]) and sh["ref"]]


def scan(program):
    out = subprocess.run([program, "scan", COMETS, ASTEROIDS, "--year", YEAR, "--match"], capture_output=True,
                         timeout=300, check=True)
    records = {}
    for r in csv.DictReader(io.StringIO(out.stdout.decode("utf-8"))):
        records.setdefault(r["name"], []).append(r)
    return records


def catalogue_keys(records):
    """The parent key of each object scanned, to its name."""
    keys = {}
    for name in records:
        k = parent_key(name)
        if k and k not in keys:
            keys[k] = name
    with open(ASTEROIDS, encoding="utf-8") as f:
        for a in csv.DictReader(f):
            keys.setdefault(a["designation"], a["name"])
    return keys


def gap(a, b):
    d = (a - b) % 360
    return d - 360 if d > 180 else d


def separation(ra1, dec1, ra2, dec2):
    r = math.pi / 180
    h = math.sin((dec2 - dec1) * r / 2) ** 2 + math.cos(dec1 * r) * math.cos(dec2 * r) * math.sin((ra2 - ra1) * r / 2) ** 2
    return 2 * math.asin(min(1.0, math.sqrt(h))) / r


def rows(program):
    records = scan(program)
    keys = catalogue_keys(records)
    out = []
    for sh in sorted(showers_with_parents(solutions()), key=lambda s: s["iau"]):
        name = keys.get(parent_key(sh["parent"]))
        if name is None:
            continue
        ref = sh["ref"]
        arcs = [r for r in records[name] if r["status"] == "ok"]
        row = dict(iau=sh["iau"], code=sh["code"], shower=sh["name"], parent=name, arc=None)
        if arcs:
            r = min(arcs, key=lambda r: abs(gap(float(r["solar_longitude"]), ref["L"])))
            L = float(r["solar_longitude"])
            dl = gap(L, ref["L"])
            days = dl / SUN_PER_DAY
            ra = ref["ra"] + (ref["dra"] or 0) * days
            dec = max(-90.0, min(90.0, ref["dec"] + (ref["ddec"] or 0) * days))
            row.update(arc=("-" if r["arc"] == "pre" else "+") + " " + r["method"], d=float(r["d"]),
                       sep=separation(float(r["alpha"]), float(r["delta"]), ra, dec) if r["alpha"] else None,
                       dl=abs(dl), dvg=abs(float(r["vg"]) - ref["vg"]) if r["vg"] else None,
                       match=r["iau_code"], match_no=r["iau_no"], match_dsh=r["match_dsh"])
        out.append(row)
    return out


def main():
    args = sys.argv[1:]
    check = []
    if "--check" in args:
        k = args.index("--check")
        check = args[k + 1].split(",")
        del args[k:k + 2]
    readme = None
    if "--readme" in args:
        k = args.index("--readme")
        readme = args[k + 1]
        del args[k:k + 2]
    program = args[0] if args else os.path.join(ROOT, "build", "shower")
    table = rows(program)
    lines = []
    print = lines.append  # the table is printed at the end, and compared with the README's
    print("| shower | parent | arc, method | D | Δ radiant | Δλ☉ | ΔVg | --match finds |")
    print("|---|---|---|---|---|---|---|---|")
    for r in table:
        if r["arc"] is None:
            print(f"| {r['iau']}/{r['code']} {r['shower']} | {r['parent']} | no method | | | | | |")
            continue
        if r["match"] == r["code"]:
            found = f"yes (D_SH {float(r['match_dsh']):.2f})" if r["match_dsh"] else "yes (radiant)"
        elif r["match"]:
            found = f"no: {r['match_no']}/{r['match']}"
        else:
            found = "no: none"
        sep = f"{r['sep']:.1f}°" if r["sep"] is not None else ""
        dvg = f"{r['dvg']:.1f}" if r["dvg"] is not None else ""
        print(f"| {r['iau']}/{r['code']} {r['shower']} | {r['parent']} | {r['arc']} | {r['d']:.3f} | {sep} | "
              f"{r['dl']:.1f}° | {dvg} | {found} |")
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    status = 0
    failed = [c for c in check if not any(r["code"] == c and r.get("match") == c for r in table)]
    if failed:
        sys.stderr.write("not matched to their own shower: " + ", ".join(failed) + "\n")
        status = 1
    if readme is not None:
        with open(readme, encoding="utf-8") as f:
            if text not in f.read():
                sys.stderr.write(f"the table in {readme} is not the one the program makes now\n")
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
