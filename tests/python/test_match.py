"""The matching against the list of known showers in Python: prediction.match()
and scan(match=True) give the command line's matches to the last bit, with
its thresholds and refusals."""

import csv
import io
import json
import math
import os

import pandas as pd
import pytest

import shower
from conftest import COMET_LIST, SOURCE_DIR, bits, run_program

SWIFT_TUTTLE = ["--q", "0.95951616", "--e", "0.96322576", "--peri", "152.98217", "--node", "139.38119",
                "--incl", "113.45382", "--perihelion", "1992-12-11.99978", "--year", "2026"]


def swift_tuttle():
    return shower.ParentOrbit(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
                              perihelion=(1992, 12, 11.99978))


@pytest.mark.parametrize("options,kwargs", [
    ([], {}),
    (["--matches", "3", "--max-dsh", "0.045"], {"count": 3, "max_dsh": 0.045}),
])
def test_prediction_match_is_the_command_lines(program, options, kwargs):
    expected = json.loads(run_program(program, "predict", *SWIFT_TUTTLE, "--format", "json", "--match",
                                      *options))["years"][0]
    got = shower.predict(swift_tuttle(), 2026).match(**kwargs)
    for key, arc in (("pre_perihelion", "pre"), ("post_perihelion", "post")):
        want = expected[arc]["match"]
        assert len(got[key]) == len(want)
        for m, w in zip(got[key], want):
            assert (m.iau_no, m.iau_code, m.iau_name, m.iau_status, m.ad_no) == \
                (w["iau_no"], w["iau_code"], w["iau_name"], w["iau_status"], w["ad_no"])
            for name in ("match_dsh", "match_sep", "match_dlambda", "match_dvg"):
                assert bits(getattr(m, name)) == bits(w[name]), name
    assert got["post_perihelion"][0].iau_code == "PER"
    # One prediction matched on its own: the arc's best method.
    post = shower.predict(swift_tuttle(), 2026).post_perihelion
    assert [m.ad_no for m in post[post.best.method].prediction.match(**kwargs)] == \
        [m.ad_no for m in got["post_perihelion"]]


def csv_frame(text):
    return list(csv.DictReader(io.StringIO(text)))


@pytest.mark.parametrize("only_unknown", [False, True])
def test_scan_match_columns_are_the_command_lines(program, only_unknown):
    args = ["scan", COMET_LIST, "--year", "2026", "--max-d", "0.05", "--max-dist", "0.01", "--match"]
    rows = csv_frame(run_program(program, *args, *(["--only-unknown"] if only_unknown else [])))
    frame = shower.scan(shower.read_catalogue(COMET_LIST), 2026, max_d=0.05, max_dist=0.01, match=True,
                        only_unknown=only_unknown)
    assert list(frame.columns) == list(shower.COLUMNS) + ["iau_no", "iau_code", "iau_name", "iau_status",
                                                          "match_dsh", "match_sep"]
    assert len(frame) == len(rows) > 2
    for (_, f), r in zip(frame.iterrows(), rows):
        assert f["name"] == r["name"]
        assert (str(int(f["iau_no"])) if not pd.isna(f["iau_no"]) else "") == r["iau_no"]
        for k in ("iau_code", "iau_name", "iau_status"):
            assert f[k] == r[k]
        for k in ("match_dsh", "match_sep"):
            want = float(r[k]) if r[k] else math.nan
            assert bits(f[k]) == bits(want), (r["name"], k)
    if not only_unknown:
        assert "PER" in set(frame["iau_code"])


def test_a_list_of_ones_own_and_the_refusals(tmp_path):
    path = tmp_path / "list.csv"
    path.write_text("1|999|0|XXX|Test shower| annual |0|140|48.2|58.1|||59.1||0.95|0.96|151|139.5|113|||||||ref\n"
                    "2|998|0|YYY|Bad line| annual |0|1x0\n")
    with pytest.warns(UserWarning, match="line 2: 8 fields, 26 expected"):
        listed = shower.read_showers(path)
    assert len(listed) == 1
    got = shower.predict(swift_tuttle(), 2026).match(showers=listed)
    assert [m.iau_code for m in got["post_perihelion"]] == ["XXX"]
    assert got["pre_perihelion"] == []
    orbit = swift_tuttle()
    with pytest.raises(ValueError, match="options of match=True"):
        shower.scan([orbit], 2026, only_unknown=True)
    with pytest.raises(ValueError, match="max_sep"):
        shower.scan([orbit], 2026, match=True, max_sep=-1)
    with pytest.raises(ValueError, match="count"):
        shower.predict(orbit, 2026).match(count=0)
    with pytest.raises(TypeError, match="showers"):
        shower.predict(orbit, 2026).match(showers=3)


@pytest.mark.parametrize("text, why", [
    ("", ""),
    (":IAU Meteor Data Center\n\n", ""),
    ("1|2|3\n", "; line 1: 3 fields, 26 expected"),
    ('"00004"' + '|"1"' * 25 + "\n", '; line 1: LP ""00004"" is not a whole number'),
])
def test_a_list_with_no_solution_refused(tmp_path, text, why):
    path = tmp_path / "list.csv"
    path.write_text(text)
    with pytest.raises(ValueError, match="no solution read from .*list.csv") as e:
        shower.read_showers(path)
    assert why in str(e.value)
    with pytest.raises(ValueError, match="no solution read"):
        shower.predict(swift_tuttle(), 2026).match(showers=path)
