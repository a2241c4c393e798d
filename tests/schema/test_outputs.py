"""The machine-readable outputs of the program against their JSON Schemas
(docs/schema): the records of a scan of the comet list in JSON Lines and in
CSV (each CSV row converted with the schema's types), the same records in
both, and the JSON of a prediction for orbits that reach every kind of value
(a hyperbola whose radiant is not a number, an arc without any method, a
consistency stop). Run by Debian's /usr/bin/python3 with python3-jsonschema;
SHOWER_PROGRAM and SHOWER_SOURCE_DIR name the program and the sources."""

import copy
import csv
import io
import json
import os
import re
import subprocess

import jsonschema
import pytest

PROGRAM = os.environ["SHOWER_PROGRAM"]
SOURCE = os.environ["SHOWER_SOURCE_DIR"]
SCHEMAS = os.path.join(SOURCE, "docs", "schema")
COMETS = os.path.join(SOURCE, "tests", "data", "ELEMENTS.COMET")
YEAR = "2026"


def schema(name):
    with open(os.path.join(SCHEMAS, name), encoding="utf-8") as f:
        s = json.load(f)
    jsonschema.Draft202012Validator.check_schema(s)
    return s


RECORD = schema("record.schema.json")
PREDICTION = schema("prediction.schema.json")
RECORD_FIELDS = list(RECORD["properties"])


def validator(s):
    return jsonschema.Draft202012Validator(s)


def refuse_constant(name):
    raise ValueError(f"{name} is not JSON")


def strict_json(text):
    """JSON as RFC 8259 has it: NaN and Infinity, which Python's reader takes
    by default, are refused."""
    return json.loads(text, parse_constant=refuse_constant)


def run(*args, status=(0,)):
    r = subprocess.run([PROGRAM, *args], capture_output=True, check=False)
    assert r.returncode in status, (args, r.returncode, r.stderr.decode(errors="replace"))
    return r.stdout.decode("utf-8")


# A number as the writers write it: JSON's grammar, which leaves out "nan",
# "inf" and the other words Python's float() would take.
JSON_NUMBER = re.compile(r"-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?")


def csv_value(text, prop):
    """One CSV field as the value the schema's property describes: an empty
    field is null where the property allows null; a number must be written as
    a JSON number (anything else stays text and fails the type)."""
    types = prop.get("type", [])
    types = [types] if isinstance(types, str) else types
    if "enum" in prop:
        types = ["null" if v is None else "string" for v in prop["enum"]]
    if text == "" and "null" in types:
        return None
    if "integer" in types and re.fullmatch(r"-?[0-9]+", text):
        return int(text)
    if "number" in types and JSON_NUMBER.fullmatch(text):
        return float(text)
    return text


def csv_records(text):
    rows = list(csv.reader(io.StringIO(text, newline="")))
    assert rows, "no header line"
    # The fields of the options (the match fields of --match) may be left out.
    assert rows[0] == [f for f in RECORD_FIELDS if f in rows[0]], "the CSV header is not the schema's fields in their order"
    assert set(RECORD["required"]) <= set(rows[0]), "the CSV header lacks fields the schema requires"
    fields = rows[0]
    records = []
    for row in rows[1:]:
        assert len(row) == len(fields), row
        records.append({k: csv_value(v, RECORD["properties"][k]) for k, v in zip(fields, row)})
    return records


def jsonl_records(text):
    records = []
    for line in text.splitlines():
        r = strict_json(line)
        assert list(r) == [f for f in RECORD_FIELDS if f in r], "a JSON Lines record is not the schema's fields in their order"
        records.append(r)
    return records


def errors(v, instance):
    return [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in v.iter_errors(instance)]


@pytest.fixture(scope="module")
def scan():
    """The comet list for one year with every method, in both formats."""
    jsonl = run("scan", COMETS, "--year", YEAR, "--all-methods", "--format", "jsonl")
    csv_text = run("scan", COMETS, "--year", YEAR, "--all-methods", "--format", "csv")
    return jsonl_records(jsonl), csv_records(csv_text)


def test_scan_records_in_json_lines_and_csv_follow_the_schema(scan):
    jsonl, csv_rows = scan
    v = validator(RECORD)
    assert len(jsonl) > 40000  # some 3,800 comets, twelve records each
    for records in (jsonl, csv_rows):
        for r in records:
            assert not errors(v, r), (r, errors(v, r))
    # Every status of a method is among them (no-method is the status of a
    # record of the best method only: see the records of predict below).
    assert {r["status"].split(":")[0] for r in jsonl} == {"ok", "not-applicable", "stopped"}


def test_scan_csv_and_json_lines_hold_the_same_values(scan):
    jsonl, csv_rows = scan
    assert len(csv_rows) == len(jsonl)
    for a, b in zip(csv_rows, jsonl):
        assert a == b


def test_scan_records_with_match_follow_the_schema():
    """The match fields of --match, in both formats, the same values in both."""
    args = ("scan", COMETS, "--year", YEAR, "--max-d", "0.1", "--max-dist", "0.05", "--match")
    jsonl = jsonl_records(run(*args, "--format", "jsonl"))
    csv_rows = csv_records(run(*args))
    assert jsonl == csv_rows
    v = validator(RECORD)
    for r in jsonl:
        assert list(r)[-9:] == ["status", "epoch_jd", "max_utc", "iau_no", "iau_code", "iau_name",
                                "iau_status", "match_dsh", "match_sep"]
        assert not errors(v, r), (r, errors(v, r))
    assert any(r["iau_code"] == "PER" for r in jsonl)
    assert any(r["iau_code"] is None for r in jsonl)


SITE_FIELDS = ["radiant_alt", "radiant_az", "sun_alt", "moon_alt", "moon_illum", "moon_sep", "dark_start_utc",
               "dark_end_utc", "best_utc", "best_alt"]
# Sites that reach every kind of night: Sydney (southern, dark nights), and
# a site near the north pole on the date line (midnight sun in summer, polar
# night in winter, -180 written as 180).
SCAN_SITES = {"sydney": "-33.87,151.21,58", "pole": "89.5,-180"}


@pytest.fixture(scope="module", params=list(SCAN_SITES))
def site_scan(request):
    """The comet list for one year, best methods, from a site, in both formats."""
    args = ("scan", COMETS, "--year", YEAR, "--site", SCAN_SITES[request.param])
    return (request.param, jsonl_records(run(*args, "--format", "jsonl")), csv_records(run(*args)))


@pytest.fixture(scope="module")
def plain_scan():
    return jsonl_records(run("scan", COMETS, "--year", YEAR, "--format", "jsonl"))


def test_scan_records_with_a_site_follow_the_schema(site_scan, plain_scan):
    name, jsonl, csv_rows = site_scan
    assert jsonl == csv_rows
    v = validator(RECORD)
    for r in jsonl:
        assert list(r)[-11:] == ["max_utc", *SITE_FIELDS]
        assert not errors(v, r), (r, errors(v, r))
    # The fields before them are the records without a site, unchanged.
    assert [{k: x for k, x in r.items() if k not in SITE_FIELDS} for r in jsonl] == plain_scan
    ok = [r for r in jsonl if r["status"] == "ok"]
    # A radiant that is not a number (2I/Borisov's fitted hyperbola) has
    # none of the radiant's fields, but the Sun and the Moon.
    borisov = [r for r in ok if r["alpha"] is None]
    assert borisov
    for r in borisov:
        assert r["radiant_alt"] is None and r["best_utc"] is None and r["best_alt"] is None
        assert r["sun_alt"] is not None
    dark = [r for r in ok if r["dark_start_utc"] is not None]
    no_dark = [r for r in ok if r["dark_start_utc"] is None and r["best_utc"] is None]
    polar_night = [r for r in ok if r["dark_start_utc"] is None and r["best_utc"] is not None]
    if name == "sydney":
        assert len(dark) == len(ok)
        assert any(r["best_alt"] > 0 for r in dark) and any(r["best_alt"] < 0 for r in dark)
    else:
        # Near the pole: days without a dark period and nights without a day.
        assert no_dark and polar_night
        # The limit is on the Sun's true altitude; sun_alt is observed, and
        # ERFA's refraction below the horizon is that of 83 degrees from the
        # zenith, some 0.1 degree.
        for r in no_dark:
            assert r["sun_alt"] > -12.25
        for r in polar_night:
            assert r["sun_alt"] < -11.75
    for r in dark:
        assert r["dark_start_utc"] < r["dark_end_utc"]
        if r["best_utc"] is not None:
            assert r["dark_start_utc"] <= r["best_utc"] <= r["dark_end_utc"]


SITE_CHANGES = [
    ("an azimuth of 360", lambda r: {**r, "radiant_az": 360.0}),
    ("an altitude beyond the zenith", lambda r: {**r, "radiant_alt": 90.5}),
    ("the Moon more than full", lambda r: {**r, "moon_illum": 1.5}),
    ("a separation beyond 180", lambda r: {**r, "moon_sep": 181.0}),
    ("a UTC without its Z", lambda r: {**r, "best_utc": r["best_utc"][:-1]}),
    ("a dark period without its end", lambda r: {**r, "dark_end_utc": None}),
    ("a best moment without its altitude", lambda r: {**r, "best_alt": None}),
    ("a site field missing", lambda r: {k: v for k, v in r.items() if k != "moon_sep"}),
    ("a site field as text", lambda r: {**r, "sun_alt": str(r["sun_alt"])}),
]


@pytest.mark.parametrize("change", SITE_CHANGES, ids=[c[0] for c in SITE_CHANGES])
def test_record_schema_refuses_a_changed_site_field(site_scan, change):
    _, jsonl, _ = site_scan
    ok = next(r for r in jsonl if r["dark_start_utc"] is not None)
    assert not errors(validator(RECORD), ok)
    assert errors(validator(RECORD), change[1](copy.deepcopy(ok)))


# Orbits for `predict`, each with what it must show (the reason it is here):
# q, e, peri, node, incl, perihelion date, years.
ORBITS = {
    # 109P/Swift-Tuttle over two years: an arc without its own approach.
    "perseids": (["0.95951616", "0.96322576", "152.98217", "139.38119", "113.45382", "1992-12-11.99978"],
                 ["--year", "2026", "--to", "2027"]),
    # 2I/Borisov: method B's fitted hyperbola after perihelion has a radiant
    # that is not a number, written as null.
    "hyperbola": (["2.00658189", "3.35621510", "209.12368", "308.14873", "44.05257", "2019-12-08.54507"],
                  ["--year", "2026"]),
    # A parabola of q = 5 AU: no method applies after perihelion.
    "no_method": (["5.0", "1.0", "0", "100", "10", "2026-01-01"], ["--year", "2026"]),
    # A sungrazer whose method Q fails a consistency check.
    "stopped": (["0.0503", "1.0", "180.01", "324.91", "54.97", "2000-11-11.46"], ["--year", "2026"]),
    # 3D/Biela with the epoch of its elements of 1832: a year far from it.
    "epoch": (["0.879073", "0.751299", "221.6588", "250.669", "13.2164", "1832-11-26.6152"],
              ["--epoch", "2390520.5", "--year", "2029"]),
}


def predict(orbit, *extra):
    elements, years = ORBITS[orbit]
    names = ["--q", "--e", "--peri", "--node", "--incl", "--perihelion"]
    args = [x for pair in zip(names, elements) for x in pair]
    return run("predict", *args, *years, *extra)


def methods(prediction):
    for y in prediction["years"]:
        for arc in ("pre", "post"):
            yield from y[arc]["methods"]


# What each orbit is here for, checked on its prediction.
SHOWS = {
    "perseids": lambda p: len(p["years"]) == 2 and p["years"][0]["pre"]["approach"] is None,
    "hyperbola": lambda p: p["orbit"]["e"] > 1
    and any(m["status"] == "ok" and m["alpha"] is None for m in methods(p)),
    "no_method": lambda p: p["years"][0]["post"]["best"] is None,
    "stopped": lambda p: any(m["status"] == "stopped" for m in methods(p)),
    "epoch": lambda p: p["orbit"]["epoch_jd"] == 2390520.5 and p["years"][0]["far_from_epoch"] is True,
}


@pytest.mark.parametrize("orbit", sorted(ORBITS))
def test_prediction_json_follows_the_schema(orbit):
    p = strict_json(predict(orbit, "--format", "json"))
    assert SHOWS[orbit](p), f"the orbit no longer shows what it is here for: {orbit}"
    assert not errors(validator(PREDICTION), p), errors(validator(PREDICTION), p)


@pytest.mark.parametrize("orbit", sorted(ORBITS))
def test_prediction_json_with_match_follows_the_schema(orbit):
    p = strict_json(predict(orbit, "--format", "json", "--match", "--matches", "3"))
    assert not errors(validator(PREDICTION), p), errors(validator(PREDICTION), p)
    for y in p["years"]:
        for arc in ("pre", "post"):
            assert list(y[arc])[-1] == "match"
            if y[arc]["best"] is None:
                assert y[arc]["match"] == []
    if orbit == "perseids":
        assert p["years"][0]["post"]["match"][0]["iau_code"] == "PER"


@pytest.mark.parametrize("orbit", sorted(ORBITS))
@pytest.mark.parametrize("all_methods", [False, True])
def test_predict_csv_follows_the_record_schema(orbit, all_methods):
    extra = ["--format", "csv", "--name", f"test {orbit}, \"quoted\" "] + (["--all-methods"] if all_methods else [])
    records = csv_records(predict(orbit, *extra))
    assert records
    if orbit == "no_method" and not all_methods:
        assert [r["status"] for r in records] == ["ok", "no-method"]
    v = validator(RECORD)
    for r in records:
        assert r["name"] == f"test {orbit}, \"quoted\" "
        assert not errors(v, r), (r, errors(v, r))


# The schemas refuse what a renamed field or a changed type would write, so
# that a change of the outputs cannot pass unnoticed.
def renamed(d, old, new):
    return {(new if k == old else k): v for k, v in d.items()}


RECORD_CHANGES = [
    ("a field renamed", lambda r: renamed(r, "min_dist", "min_distance")),
    ("a field missing", lambda r: {k: v for k, v in r.items() if k != "dt"}),
    ("a number as text", lambda r: {**r, "d": str(r["d"])}),
    ("the year as a number with a fraction", lambda r: {**r, "year": r["year"] + 0.5}),
    ("an arc unknown", lambda r: {**r, "arc": "both"}),
    ("a method unknown", lambda r: {**r, "method": "X"}),
    ("a status unknown", lambda r: {**r, "status": "failed"}),
    ("a stop without its message", lambda r: {**r, "status": "stopped: "}),
    ("a date in another form", lambda r: {**r, "max_date": "2026-08-12"}),
    ("values without a method", lambda r: {**r, "status": "no-method", "method": None}),
    ("the epoch as text", lambda r: {**r, "epoch_jd": "2390520.5"}),
    ("the epoch missing", lambda r: {k: v for k, v in r.items() if k != "epoch_jd"}),
]


@pytest.mark.parametrize("change", RECORD_CHANGES, ids=[c[0] for c in RECORD_CHANGES])
def test_record_schema_refuses_a_changed_record(scan, change):
    jsonl, _ = scan
    ok = next(r for r in jsonl if r["status"] == "ok" and r["dt"] is not None)
    assert not errors(validator(RECORD), ok)
    assert errors(validator(RECORD), change[1](copy.deepcopy(ok)))


def first_ok(p):
    return next(m for m in methods(p) if m["status"] == "ok")


def rename_in(d, old, new):
    d[new] = d.pop(old)


PREDICTION_CHANGES = [
    ("tp renamed", lambda p: rename_in(p["orbit"], "tp", "perihelion_time")),
    ("a method's field renamed", lambda p: rename_in(first_ok(p), "max_jd", "jd")),
    ("a number as text", lambda p: first_ok(p).update(d="0.5")),
    ("a status unknown", lambda p: first_ok(p).update(status="fine")),
    ("a stop without its message", lambda p: first_ok(p).update(status="stopped", message=None)),
    ("a method missing", lambda p: p["years"][0]["pre"]["methods"].pop()),
    ("the methods out of order", lambda p: p["years"][0]["pre"]["methods"].reverse()),
    ("the approach's distance as text", lambda p: p["years"][0]["post"]["approach"].update(dist="1")),
    ("the epoch's date in another form", lambda p: p["orbit"].update(epoch_date="1832-12-03")),
    ("far from the epoch as a number", lambda p: p["years"][0].update(far_from_epoch=0)),
]


@pytest.mark.parametrize("change", PREDICTION_CHANGES, ids=[c[0] for c in PREDICTION_CHANGES])
def test_prediction_schema_refuses_a_changed_prediction(change):
    p = strict_json(predict("perseids", "--format", "json"))
    assert not errors(validator(PREDICTION), p)
    change[1](p)
    assert errors(validator(PREDICTION), p)


# predict's JSON with a site: every kind of night (a dark period at a middle
# latitude, the midnight sun of the Arctic summer, the polar night near the
# south pole in August, where the Sun at about -15 degrees is dark enough
# for nautical darkness but not for astronomical, the date line), the night's
# table asked for or not.
SITES = {
    "dark": ["--site", "45,10,200", "--night"],
    "midnight_sun": ["--site", "80,15"],
    "polar_night": ["--site", "-89,0", "--night"],
    "twilight": ["--site", "-89,0", "--darkness", "astronomical"],
    "date_line": ["--lat", "-36.8", "--lon", "-180", "--height", "0"],
}


def visibilities(p):
    for y in p["years"]:
        for arc in ("pre", "post"):
            yield y[arc]


@pytest.mark.parametrize("site", sorted(SITES))
def test_prediction_json_with_a_site_follows_the_schema(site):
    p = strict_json(predict("perseids", "--format", "json", *SITES[site]))
    assert not errors(validator(PREDICTION), p), errors(validator(PREDICTION), p)
    night = "--night" in SITES[site]
    for arc in visibilities(p):
        v = arc["visibility"]
        assert v["method"] == arc["best"]["method"]
        assert ("night" in v) == night
        if v["night_kind"] == "dark":
            assert v["dark_reason"] is None and v["dark_start_utc"] < v["dark_end_utc"]
        else:
            assert v["dark_start_utc"] is None and v["dark_end_utc"] is None and v["dark_reason"]
        if night:
            utc = [s["utc"] for s in v["night"]]
            assert utc == sorted(utc) and len(utc) > 12
            assert all(u[14:16] in ("00", "10", "20", "30", "40", "50") and u[17:19] == "00" for u in utc)
    # The Perseids' maximum in August (the post-perihelion arc).
    assert p["years"][0]["post"]["visibility"]["night_kind"] == SITE_KINDS[site][0]
    assert [p["site"][k] for k in ("lat", "lon", "height", "darkness")] == SITE_KINDS[site][1]


# The kind of night of each site, and the site as the object gives it back
# (-180 degrees of longitude is the same meridian as 180, written as 180).
SITE_KINDS = {
    "dark": ("dark", [45, 10, 200, "nautical"]),
    "midnight_sun": ("midnight-sun", [80, 15, 0, "nautical"]),
    "polar_night": ("polar-night", [-89, 0, 0, "nautical"]),
    "twilight": ("midnight-sun", [-89, 0, 0, "astronomical"]),
    "date_line": ("dark", [-36.8, 180, 0, "nautical"]),
}


def test_prediction_json_without_a_site_has_no_site_fields():
    p = strict_json(predict("perseids", "--format", "json"))
    assert "site" not in p
    assert all("visibility" not in arc for arc in visibilities(p))
    assert all(m["max_utc"] for m in methods(p) if m["status"] == "ok")


def test_prediction_json_with_a_site_agrees_with_the_records():
    """The visibility of each arc's best method is the site's fields of its
    record in predict --format csv, and max_utc the record's."""
    site = ["--site", "45,10,200"]
    p = strict_json(predict("perseids", "--format", "json", *site))
    # Read as they are: the site's columns are the record schema's business.
    records = list(csv.DictReader(io.StringIO(predict("perseids", "--format", "csv", *site), newline="")))
    for y in p["years"]:
        for arc in ("pre", "post"):
            a = y[arc]
            r = next(r for r in records if r["year"] == str(y["year"]) and r["arc"] == arc)
            v = a["visibility"]
            best = next(m for m in a["methods"] if m["method"] == a["best"]["method"])
            assert best["max_utc"] == r["max_utc"]
            for k in ("radiant_alt", "radiant_az", "sun_alt", "moon_alt", "moon_illum", "moon_sep", "best_alt"):
                assert v[k] == float(r[k]), k
            for k in ("dark_start_utc", "dark_end_utc", "best_utc"):
                assert v[k] == r[k], k


@pytest.mark.parametrize("orbit", sorted(ORBITS))
def test_prediction_json_of_every_orbit_with_a_site_follows_the_schema(orbit):
    """Every kind of value with a site: no method (a null visibility), a
    best method whose radiant is not a number, a stopped method."""
    p = strict_json(predict(orbit, "--format", "json", "--site", "45,10", "--night"))
    assert not errors(validator(PREDICTION), p), errors(validator(PREDICTION), p)
    if orbit == "no_method":
        assert p["years"][0]["post"]["visibility"] is None


# Illustrative 1-sigma values of the elements for the clones (AU, degrees,
# days).
SIGMAS = ["--sigma-q", "1e-3", "--sigma-e", "1e-4", "--sigma-peri", "0.05", "--sigma-node", "0.05",
          "--sigma-incl", "0.05", "--sigma-tp", "2"]
CLONES = ["--clones", "60", "--seed", "5"]


def predict_clones(orbit):
    return strict_json(predict(orbit, "--format", "json", *SIGMAS, *CLONES))


@pytest.mark.parametrize("orbit", ["perseids", "hyperbola", "no_method", "stopped"])
def test_prediction_json_with_clones_follows_the_schema(orbit):
    p = predict_clones(orbit)
    assert not errors(validator(PREDICTION), p), errors(validator(PREDICTION), p)
    spreads = []
    for y in p["years"]:
        assert y["clones"]["drawn"] == 60 and y["clones"]["seed"] == "5"
        for arc in ("pre", "post"):
            assert "clones" in y[arc]
            spreads += [m["clones"]["alpha"]["median"] for m in y[arc]["methods"]]
    # Every orbit has a method that applies to the clones. No method applies
    # to the parabola of q = 5 AU after perihelion, whose nominal values are
    # null; its clones of e < 1 and e > 1 leave some methods without any.
    assert any(x is not None for x in spreads)
    if orbit == "no_method":
        post = [m["clones"] for m in p["years"][0]["post"]["methods"]]
        assert all(c["alpha"]["nominal"] is None and c["max_utc"]["nominal"] is None for c in post)
        assert any(c["applies"] == 0 and c["alpha"]["median"] is None and c["ellipse"] is None for c in post)


def ok_clones(p):
    return next(m["clones"] for m in methods(p) if m["clones"]["ellipse"] is not None)


CLONE_CHANGES = [
    ("the seed as a number", lambda p: p["years"][0]["clones"].update(seed=5)),
    ("a share above one", lambda p: ok_clones(p).update(applies_share=1.5)),
    ("the maximum in UTC as a Julian date", lambda p: ok_clones(p)["max_utc"].update(median=2461265.0)),
    ("an interval of one bound", lambda p: ok_clones(p)["alpha"].update(sigma1=[47.0])),
    ("the ellipse without its r1", lambda p: ok_clones(p)["ellipse"].pop("r1")),
    ("the arc's clones without min_dist", lambda p: p["years"][0]["post"]["clones"].pop("min_dist")),
]


@pytest.mark.parametrize("change", CLONE_CHANGES, ids=[c[0] for c in CLONE_CHANGES])
def test_prediction_schema_refuses_changed_clones(change):
    p = predict_clones("perseids")
    assert not errors(validator(PREDICTION), p)
    change[1](p)
    assert errors(validator(PREDICTION), p)


CLONE_FIELDS = ["alpha_sd", "delta_sd", "radiant_r1", "max_sd_days", "applies_share", "within_001_share"]


def test_scan_records_with_clones_follow_the_schema(tmp_path):
    """scan --clones of a catalogue with sigma columns: the six fields last,
    the same values in both formats, empty for the object without sigmas."""
    cat = tmp_path / "sigmas.csv"
    cat.write_text("name,q,e,w,om,i,tp,sigma_q,sigma_e,sigma_w,sigma_om,sigma_i,sigma_tp\n"
                   "109P,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978,1e-3,1e-4,0.05,0.05,"
                   "0.05,1\n"
                   "plain,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978,,,,,,\n")
    args = ("scan", str(cat), "--year", YEAR, "--all-methods", "--clones", "50")
    jsonl = jsonl_records(run(*args, "--format", "jsonl"))
    csv_rows = csv_records(run(*args))
    assert jsonl == csv_rows
    v = validator(RECORD)
    for r in jsonl:
        assert list(r)[-6:] == CLONE_FIELDS
        assert not errors(v, r), (r, errors(v, r))
        if r["name"] == "plain":
            assert all(r[f] is None for f in CLONE_FIELDS)
    assert any(r["radiant_r1"] is not None and r["applies_share"] == 1 for r in jsonl)
