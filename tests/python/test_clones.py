"""Clones of an uncertain orbit: the times of maximum in UTC beside TT on the
command line, and Python's clones, their summary and their chart."""

import datetime
import json

import pytest

from conftest import SWIFT_TUTTLE, assert_ctrl_c_stops, run_program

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


import math
import os

import numpy as np
import matplotlib.pyplot as plt

import shower
import shower.plot
from conftest import bits

SIGMA = dict(q=1e-3, e=1e-4, peri=0.05, node=0.05, incl=0.05, tp=2.0)


@pytest.fixture(scope="module")
def orbit():
    return shower.ParentOrbit(**SWIFT_TUTTLE)


@pytest.fixture(scope="module")
def cloud(orbit):
    return shower.clones(orbit, 2026, sigma=SIGMA, n=200, seed=42)


def test_same_seed_same_frame_for_any_jobs_and_as_the_command_line(program, orbit, cloud, tmp_path):
    other = shower.clones(orbit, 2026, sigma=SIGMA, n=200, seed=42, jobs=1)
    assert other.frame.equals(cloud.frame)
    assert list(cloud.frame.columns) == ["clone", *shower.COLUMNS]
    assert len(cloud.frame) == 200 * 12 and cloud.frame["clone"].iloc[-1] == 199
    # The records are --clones-out's, value for value.
    out = tmp_path / "clones.csv"
    run_program(program, *swift_tuttle_args(*SIGMAS[:-1], "2", "--clones", "200", "--seed", "42",
                                            "--clones-out", str(out)))
    cli = shower._clones._records_frame(out.read_text())
    assert cli.equals(cloud.frame)
    # Another seed, other clones.
    assert not shower.clones(orbit, 2026, sigma=SIGMA, n=200, seed=43).frame.equals(cloud.frame)


def test_zero_sigma_gives_the_nominal_prediction_to_the_bit(orbit):
    c = shower.clones(orbit, 2026, sigma={}, n=5)
    nominal = shower.predict(orbit, 2026)
    fields = {"d": "d", "alpha": "right_ascension", "delta": "declination", "vg": "geocentric_speed",
              "solar_longitude": "solar_longitude"}
    checked = 0
    for row in c.frame.itertuples():
        p = nominal.arc(row.arc)[row.method].prediction
        if p is None:
            assert math.isnan(row.alpha)
            continue
        for column, attribute in fields.items():
            assert bits(getattr(row, column)) == bits(getattr(p, attribute)), (row.clone, column)
        checked += 1
    assert checked >= 5 * 6


def test_the_summary_equals_the_command_lines_json(program, cloud):
    data = json.loads(run_program(program, *swift_tuttle_args(*SIGMAS[:-1], "2", "--clones", "200", "--seed",
                                                              "42", "--format", "json")))
    year = data["years"][0]
    s = cloud.summary()
    assert s["counts"] == year["clones"] and len(cloud) == year["clones"]["kept"]
    for arc in ("pre", "post"):
        assert s[arc]["arc"] == year[arc]["clones"]
        for m in year[arc]["methods"]:
            assert s[arc]["methods"][m["method"]] == m["clones"]
    # The frame of the summary holds the same numbers.
    f = cloud.summary_frame()
    row = f[(f.arc == "post") & (f.method == "P") & (f.quantity == "alpha")].iloc[0]
    p = s["post"]["methods"]["P"]["alpha"]
    assert (row["median"], row["sigma1_low"], row["sigma2_high"]) == (p["median"], p["sigma1"][0], p["sigma2"][1])


def test_a_covariance_in_its_order_as_the_command_lines(program, orbit, tmp_path):
    order = ["e", "q", "tp", "node", "peri", "i"]
    matrix = [[1e-8, 5e-9, 0, 0, 0, 0], [5e-9, 1e-6, 1e-5, 0, 0, 0], [0, 1e-5, 4, 0, 0.01, 0],
              [0, 0, 0, 0.0025, 0.001, 0], [0, 0, 0.01, 0.001, 0.0025, 0], [0, 0, 0, 0, 0, 0.0025]]
    path = tmp_path / "cov.json"
    path.write_text(json.dumps({"order": order, "matrix": matrix}))
    data = json.loads(run_program(program, *swift_tuttle_args("--covariance", str(path), "--clones", "80",
                                                              "--format", "json")))
    c = shower.clones(orbit, 2026, covariance=np.array(matrix), order=order, n=80)
    assert c.summary()["post"]["methods"]["P"] == data["years"][0]["post"]["methods"][5]["clones"]


@pytest.mark.parametrize("kwargs, error, message", [
    (dict(sigma={"q": -0.001}), ValueError, "sigma"),
    (dict(sigma={"a": 0.1}), ValueError, "unknown element"),
    (dict(sigma={"w": 0.1, "peri": 0.1}), ValueError, "given twice"),
    (dict(covariance=[[1, 0.9, 0.9, 0, 0, 0], [0.9, 1, -0.9, 0, 0, 0], [0.9, -0.9, 1, 0, 0, 0],
                      [0, 0, 0, 1, 0, 0], [0, 0, 0, 0, 1, 0], [0, 0, 0, 0, 0, 1]]), ValueError,
     "positive semi-definite"),
    (dict(covariance=[[1.0] * 5] * 6), ValueError, "6x6"),
    (dict(sigma=SIGMA, covariance=np.eye(6)), ValueError, "together"),
    (dict(sigma=SIGMA, order=["q", "e", "peri", "node", "incl", "tp"]), ValueError, "order"),
    (dict(), ValueError, "sigma= or covariance="),
    (dict(sigma=SIGMA, n=0), ValueError, "n: from 1"),
    (dict(sigma=SIGMA, n=2.5), TypeError, "n: a whole number"),
    (dict(sigma=SIGMA, seed=-1), ValueError, "seed"),
    (dict(sigma=SIGMA, jobs=0), ValueError, "jobs"),
])
def test_uncertainties_and_options_refused(orbit, kwargs, error, message):
    with pytest.raises(error, match=message):
        shower.clones(orbit, 2026, **kwargs)


def test_a_catalogue_entrys_sigmas(tmp_path):
    cat = tmp_path / "sigmas.csv"
    cat.write_text("name,q,e,w,om,i,tp,sigma_q,sigma_e,sigma_w,sigma_om,sigma_i,sigma_tp\n"
                   "109P,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978,1e-3,1e-4,0.05,0.06,"
                   "0.07,1\n"
                   "plain,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978,,,,,,\n")
    entries = shower.read_catalogue(str(cat))
    assert entries[0].uncertainty == dict(q=1e-3, e=1e-4, peri=0.05, node=0.06, incl=0.07, tp=1.0)
    assert entries[1].uncertainty is None
    c = shower.clones(entries[0], 2026, n=30)
    assert set(c.frame["name"]) == {"109P"}
    with pytest.raises(ValueError, match="no sigmas"):
        shower.clones(entries[1], 2026, n=30)


def separation(a1, d1, a2, d2):
    """The angle between two directions [degrees], by the haversine formula."""
    a1, d1, a2, d2 = map(np.radians, (a1, d1, a2, d2))
    h = np.sin((d2 - d1) / 2) ** 2 + np.cos(d1) * np.cos(d2) * np.sin((a2 - a1) / 2) ** 2
    return np.degrees(2 * np.arcsin(np.sqrt(h)))


@pytest.mark.parametrize("centre", [(48.0, 58.0), (359.9, 10.0), (0.05, -30.0), (200.0, 88.0), (10.0, -88.5)])
def test_an_ellipse_has_its_axes_as_true_angles_near_the_poles_and_across_zero(centre):
    e = dict(alpha=centre[0], delta=centre[1], major=2.0, minor=0.5, position_angle=30.0)
    alpha, delta = shower.plot.ellipse_points(e, count=9)  # t = 0, 45, 90, ... degrees
    r = separation(e["alpha"], e["delta"], alpha, delta)
    assert r[0] == pytest.approx(2.0, abs=1e-9) and r[2] == pytest.approx(0.5, abs=1e-9)
    assert r[4] == pytest.approx(2.0, abs=1e-9) and r[6] == pytest.approx(0.5, abs=1e-9)
    assert ((r >= 0.5 - 1e-9) & (r <= 2.0 + 1e-9)).all()
    # Alpha stays around the centre's, across 0/360 too.
    assert (np.abs(alpha - e["alpha"]) < 180.0).all()
    # The major axis points at its position angle from north through east:
    # north and east of the centre at 30 degrees.
    if abs(centre[1]) < 80:
        assert delta[0] > e["delta"] and alpha[0] > e["alpha"]


def test_the_sky_chart_draws_the_cloud_and_the_ellipses(orbit, cloud):
    fig = shower.plot.radiants(cloud.prediction, clones=cloud)
    ax = fig.axes[0]
    frame = cloud.frame
    drawn = 0
    for (arc, letter), e in cloud.ellipses().items():
        rows = frame[(frame.arc == arc) & (frame.method == letter) & frame.alpha.notna()]
        points = [a for a in ax.get_children() if a.get_gid() == f"clones-{arc}-{letter}"]
        assert len(points) == 1
        np.testing.assert_array_equal(points[0].get_offsets(), rows[["alpha", "delta"]].to_numpy())
        lines = [a for a in ax.get_children() if a.get_gid() == f"ellipse-{arc}-{letter}"]
        assert len(lines) == 1
        x, y = lines[0].get_data()
        r = separation(e["alpha"], e["delta"], np.asarray(x), np.asarray(y))
        assert ((r >= e["minor"] - 1e-9) & (r <= e["major"] + 1e-9)).all()
        drawn += 1
    assert drawn >= 6
    plt.close(fig)


def test_ctrl_c_stops_a_long_run_of_clones_within_a_second():
    """Ctrl-C during a million clones (minutes of work): the clones in
    flight are finished, the rest never started, and KeyboardInterrupt
    reaches the caller within about a second."""
    assert_ctrl_c_stops("shower.clones(orbit, 2026, sigma={'q': 1e-3, 'tp': 2.0}, n=1_000_000, jobs=2)")
