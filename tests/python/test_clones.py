"""Clones of an uncertain orbit: the times of maximum in UTC beside TT on the
command line, and Python's clones, their summary and their chart."""

import datetime
import json

import pytest

from conftest import SWIFT_TUTTLE, run_program

# Illustrative 1-sigma values for 109P/Swift-Tuttle (AU, degrees, days).
SIGMAS = ["--sigma-q", "1e-3", "--sigma-e", "1e-4", "--sigma-peri", "0.05", "--sigma-node", "0.05",
          "--sigma-incl", "0.05", "--sigma-tp", "2"]


def swift_tuttle_args(*more):
    o = SWIFT_TUTTLE
    y, m, d = o["perihelion"]
    return ["predict", "--q", repr(o["q"]), "--e", repr(o["e"]), "--peri", repr(o["peri"]),
            "--node", repr(o["node"]), "--incl", repr(o["incl"]), "--perihelion", f"{y}-{m:02d}-{d}",
            "--year", "2026", *more]


def utc_as_tt(text):
    """A UTC text of 2026 as a Julian date of TT: TT - UTC is 69.184 s in 2026
    (32.184 s + 37 s of TAI - UTC from 2017 January 1: IERS Bulletin C 52,
    https://datacenter.iers.org/data/16/bulletinc-052.txt)."""
    t = datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=datetime.timezone.utc)
    unix = t.timestamp() + 69.184
    return unix / 86400.0 + 2440587.5


def test_the_maximum_of_the_clones_in_utc_beside_tt(program):
    args = swift_tuttle_args(*SIGMAS, "--clones", "200")
    data = json.loads(run_program(program, *args, "--format", "json"))
    text = run_program(program, *args)
    seen = 0
    for arc in ("pre", "post"):
        for method in data["years"][0][arc]["methods"]:
            c = method["clones"]
            tt, utc = c["max_jd"], c["max_utc"]
            if tt["median"] is None:
                assert utc == {"nominal": utc["nominal"], "median": None, "sigma1": None, "sigma2": None}
                continue
            pairs = [(tt["nominal"], utc["nominal"]), (tt["median"], utc["median"])]
            pairs += list(zip(tt["sigma1"], utc["sigma1"])) + list(zip(tt["sigma2"], utc["sigma2"]))
            for jd, iso in pairs:
                # The text is rounded to the second.
                assert abs(utc_as_tt(iso) - jd) * 86400.0 <= 0.5 + 1e-3, (jd, iso)
            line = (f"maximum [UTC]     median {utc['median']}, 1 sigma {utc['sigma1'][0]} .. "
                    f"{utc['sigma1'][1]}, 2 sigma {utc['sigma2'][0]} .. {utc['sigma2'][1]}")
            assert line in text
            seen += 1
    assert seen >= 2
