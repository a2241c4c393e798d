"""shower.read_catalogue and shower.scan: the command line's CSV to the last
bit, the catalogue formats and their problems, the forms of the input, and the
scan's release of the interpreter's lock."""

import csv
import io
import pickle
import math
import os
import threading
import time
import warnings

import numpy as np
import pytest

import shower
from conftest import COMET_LIST, STOPPED, SWIFT_TUTTLE, assert_ctrl_c_stops, bits, run_program

TEXT_COLUMNS = ("name", "arc", "method", "max_date", "status", "max_utc")


SITE_TEXT_COLUMNS = ("dark_start_utc", "dark_end_utc", "best_utc")


def assert_frame_is_csv(frame, text, columns=shower.COLUMNS):
    """The DataFrame holds the CSV's rows: the same text in the text
    columns, the same integer year, every number to the last bit (NaN where
    the field is empty)."""
    rows = list(csv.reader(io.StringIO(text)))
    assert tuple(rows[0]) == tuple(columns)
    assert list(frame.columns) == list(columns)
    assert len(frame) == len(rows) - 1
    for column in columns:
        values = [row[list(columns).index(column)] for row in rows[1:]]
        got = frame[column]
        if column in TEXT_COLUMNS + SITE_TEXT_COLUMNS:
            assert got.dtype == object
            assert got.tolist() == values, column
        elif column == "year":
            assert got.dtype == np.int64
            assert got.tolist() == [int(v) for v in values]
        else:
            assert got.dtype == np.float64, column
            expected = [bits(float(v)) if v else bits(math.nan) for v in values]
            assert [bits(x) for x in got.tolist()] == expected, column


@pytest.fixture(scope="module")
def catalogue():
    with pytest.warns(UserWarning, match="4 line"):
        return shower.read_catalogue(COMET_LIST)


def test_scan_of_the_comet_list_equals_the_command_lines_csv(program, catalogue):
    frame = shower.scan(catalogue, 2026)
    assert_frame_is_csv(frame, run_program(program, "scan", COMET_LIST, "--year", "2026"))
    assert set(frame["status"]) <= {"ok", "no-method"}


@pytest.fixture(scope="module")
def part_of_the_list(tmp_path_factory):
    """Every 12th comet of the list, with its two header lines, and the
    orbit whose method Q is stopped."""
    with open(COMET_LIST, encoding="utf-8") as f:
        lines = f.readlines()
    path = tmp_path_factory.mktemp("scan") / "part.txt"
    path.write_text("".join(lines[:2] + lines[2::12]), encoding="utf-8")
    return path


@pytest.mark.parametrize("options, kwargs", [
    (["--all-methods"], dict(all_methods=True)),
    (["--all-methods", "--max-d", "0.25"], dict(all_methods=True, max_d=0.25)),
    (["--max-dist", "0.05"], dict(max_dist=0.05)),
])
def test_scan_options_equal_the_command_lines(program, part_of_the_list, options, kwargs):
    frame = shower.scan(shower.read_catalogue(part_of_the_list), range(2025, 2028), **kwargs)
    text = run_program(program, "scan", str(part_of_the_list), "--year", "2025", "--to", "2027",
                       *options)
    assert_frame_is_csv(frame, text)
    assert len(frame) > 0


@pytest.mark.parametrize("site, options, kwargs", [
    (shower.Site(48.2, 16.4, 200.0), ["--site", "48.2,16.4,200"], dict(all_methods=True)),
    # Near the north pole on the date line: midnight sun and polar night.
    (shower.Site(89.5, -180.0), ["--site", "89.5,-180", "--darkness", "astronomical"],
     dict(darkness="astronomical")),
])
def test_a_scan_for_a_site_equals_the_command_lines(program, part_of_the_list, site, options, kwargs):
    """The site's columns come from the scan's threads, as the command line's
    do: the same records to the last bit, on one thread or several."""
    entries = shower.read_catalogue(part_of_the_list)
    frame = shower.scan(entries, 2026, site=site, jobs=4, **kwargs)
    text = run_program(program, "scan", str(part_of_the_list), "--year", "2026",
                       *(["--all-methods"] if kwargs.get("all_methods") else []), *options)
    assert_frame_is_csv(frame, text, shower.COLUMNS + shower.SITE_COLUMNS)
    assert (frame["dark_start_utc"] != "").any()
    assert frame.equals(shower.scan(entries, 2026, site=site, jobs=1, **kwargs))


def test_a_stopped_method_is_the_status_of_both_its_arcs():
    frame = shower.scan({"stopped": shower.ParentOrbit(**STOPPED)}, 2026, all_methods=True)
    q = frame[frame["method"] == "Q"]
    assert q["arc"].tolist() == ["pre", "post"]
    assert all(s.startswith("stopped: ERROR IN SUBROUTINE `RADIANT`") for s in q["status"])
    assert q["d"].isna().all() and q["max_date"].tolist() == ["", ""]
    best = shower.scan({"stopped": shower.ParentOrbit(**STOPPED)}, 2026)
    assert best["method"].tolist() == ["H", "H"] and best["status"].tolist() == ["ok", "ok"]


def test_the_result_is_the_same_on_any_number_of_threads(catalogue):
    entries = catalogue.entries[::7]
    one = shower.scan(entries, range(2026, 2028), jobs=1, all_methods=True)
    many = shower.scan(entries, range(2026, 2028), jobs=8, all_methods=True)
    assert one.equals(many)
    for column in shower.COLUMNS:
        if column not in TEXT_COLUMNS:
            assert [bits(x) for x in one[column]] == [bits(x) for x in many[column]]


def test_forms_of_the_orbits_and_the_years():
    orbit = shower.ParentOrbit(**SWIFT_TUTTLE)
    stopped = shower.ParentOrbit(**STOPPED)
    named = shower.scan([("109P", orbit), ("X", stopped)], 2026)
    assert named["name"].tolist() == ["109P", "109P", "X", "X"]
    assert named["arc"].tolist() == ["pre", "post", "pre", "post"]
    by_position = shower.scan([orbit, stopped], 2026)
    assert by_position["name"].tolist() == ["0", "0", "1", "1"]
    assert by_position.drop(columns="name").equals(named.drop(columns="name"))
    assert shower.scan({"109P": orbit, "X": stopped}, 2026).equals(named)
    entry = shower.CatalogueEntry("109P", orbit, 7)
    # Line numbers are 64-bit, as the readers count them.
    assert shower.CatalogueEntry("109P", orbit, 2**40).line == 2**40
    years = shower.scan(entry, [2026, 2027, 2028])
    assert years["year"].tolist() == [2026, 2026, 2027, 2027, 2028, 2028]
    assert years[years["year"] == 2026].reset_index(drop=True).equals(named[:2])
    assert shower.scan(orbit, range(2026, 2029)).drop(columns="name").equals(
        years.drop(columns="name"))
    empty = shower.scan([], 2026)
    assert list(empty.columns) == list(shower.COLUMNS) and len(empty) == 0
    assert empty["d"].dtype == np.float64 and empty["year"].dtype == np.int64


@pytest.mark.parametrize("orbits, years, options, error, field", [
    ([shower.ParentOrbit(**SWIFT_TUTTLE)], [2026, 2028], {}, ValueError, "years"),
    ([shower.ParentOrbit(**SWIFT_TUTTLE)], [], {}, ValueError, "years"),
    ([shower.ParentOrbit(**SWIFT_TUTTLE)], 10000, {}, shower.InputError, "year"),
    ([(1, 2)], 2026, {}, TypeError, "orbits"),
    # Threads: a whole number from 1 to the command line's limit.
    ([], 2026, dict(jobs=0), ValueError, "jobs"),
    ([], 2026, dict(jobs=-3), ValueError, "jobs"),
    ([], 2026, dict(jobs=shower.MAX_SCAN_JOBS + 1), ValueError, "jobs"),
    ([], 2026, dict(jobs=100000), ValueError, "jobs"),
    ([], 2026, dict(jobs=1.5), TypeError, "jobs"),
    ([], 2026, dict(jobs=2.0), TypeError, "jobs"),
    ([], 2026, dict(jobs=True), TypeError, "jobs"),
    ([], 2026, dict(jobs="2"), TypeError, "jobs"),
    # Limits: a number from 0 up; NaN keeps nothing and no record would say
    # why, a negative limit (-0.0 among them) is a slip of the sign.
    ([], 2026, dict(max_d=math.nan), ValueError, "max_d"),
    ([], 2026, dict(max_d=-0.1), ValueError, "max_d"),
    ([], 2026, dict(max_d=-0.0), ValueError, "max_d"),
    ([], 2026, dict(max_d=-math.inf), ValueError, "max_d"),
    ([], 2026, dict(max_d="0.1"), TypeError, "max_d"),
    ([], 2026, dict(max_dist=math.nan), ValueError, "max_dist"),
    ([], 2026, dict(max_dist=-0.0), ValueError, "max_dist"),
    ([], 2026, dict(max_dist=-1e-300), ValueError, "max_dist"),
    ([], 2026, dict(max_dist=True), TypeError, "max_dist"),
])
def test_input_a_scan_refuses(orbits, years, options, error, field):
    with pytest.raises(error) as refused:
        shower.scan(orbits, years, **options)
    if error is shower.InputError:
        assert refused.value.field == field
    else:
        assert str(refused.value).startswith(f"{field}: ")


@pytest.mark.parametrize("options", [
    dict(jobs=1), dict(jobs=shower.MAX_SCAN_JOBS), dict(jobs=np.int64(3)),
    dict(max_d=0.0), dict(max_d=math.inf), dict(max_d=np.float64(0.5)), dict(max_dist=0),
])
def test_a_scan_takes_the_limits_of_the_command_line(options):
    orbits = [shower.ParentOrbit(**SWIFT_TUTTLE)]
    frame = shower.scan(orbits, 2026, **options)
    kept = shower.scan(orbits, 2026)
    if "max_d" in options:
        kept = kept[kept["d"] <= float(options["max_d"])]
    if "max_dist" in options:
        kept = kept[kept["min_dist"] <= float(options["max_dist"])]
    assert frame.to_csv(index=False) == kept.to_csv(index=False)


def test_catalogue_formats_and_problems(catalogue):
    assert catalogue.format == "jpl"
    # Four comets of the list have q of 10 AU or more: read, out of range.
    assert len(catalogue) == 3792 - 4
    assert [p.unreadable for p in catalogue.problems] == [False] * 4
    assert all(p.file == COMET_LIST and p.line > 2 for p in catalogue.problems)
    halley = catalogue[0]
    assert halley.name == "1P/Halley" and halley.line == 3
    assert halley.orbit == shower.ParentOrbit(0.58597811, 0.96714291, 111.33249, 58.42008,
                                              162.26269, perihelion=(1986, 2, 5.89532),
                                              epoch_jd=2449400.5)  # the list's epoch, MJD 49400
    assert [e.name for e in catalogue][:2] == ["1P/Halley", "2P/Encke"]

    text = ("name,q,e,peri,node,incl,tp\n"
            "Swift-Tuttle,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978\n"
            "broken,0.9,x,1,2,3,2451545.0\n")
    with pytest.warns(UserWarning, match="1 line.* line 3"):
        from_csv = shower.read_catalogue(io.StringIO(text))
    assert from_csv.format == "csv" and len(from_csv) == 1
    assert from_csv[0].orbit == shower.ParentOrbit(0.95951616, 0.96322576, 152.98217, 139.38119,
                                                   113.45382, perihelion=2448968.49978)
    (problem,) = from_csv.problems
    assert problem.unreadable and problem.line == 3
    # A file read twice, from its path and as an open binary file, is the
    # same catalogue.
    with open(COMET_LIST, "rb") as f, warnings.catch_warnings():
        warnings.simplefilter("ignore")
        again = shower.read_catalogue(f)
    assert [(e.name, e.line) for e in again] == [(e.name, e.line) for e in catalogue]
    with pytest.raises(FileNotFoundError):
        shower.read_catalogue("/nonexistent/comets.txt")


def test_progress_reports_objects_done(catalogue):
    seen = []
    shower.scan(catalogue.entries[:40], 2026, jobs=2, progress=lambda done, total: seen.append(
        (done, total)))
    assert seen[-1] == (40, 40)
    assert all(0 < done <= 40 and total == 40 for done, total in seen)


def test_a_scan_releases_the_interpreters_lock(catalogue):
    """While a scan runs on one Python thread, another wakes every
    millisecond: with the lock held it would wait for the scan's interrupt
    checks, 200 ms apart."""
    entries = catalogue.entries[:3000]
    done = threading.Event()
    times = {}

    def run():
        times["start"] = time.perf_counter()
        shower.scan(entries, 2026, jobs=1)
        times["end"] = time.perf_counter()
        done.set()

    worker = threading.Thread(target=run)
    worker.start()
    wakes = []
    while not done.wait(0.001):
        wakes.append(time.perf_counter())
    worker.join()
    assert times["end"] - times["start"] > 0.4, "too few objects to tell"
    during = [t for t in wakes if times["start"] <= t <= times["end"]]
    assert max(np.diff([times["start"]] + during + [times["end"]])) < 0.15


def test_text_of_a_catalogue_that_is_not_utf8_is_kept_as_surrogate_escapes(tmp_path):
    """A catalogue written in Latin-1 (é is the byte E9, not UTF-8), in a file
    whose name holds the same byte: every str taken from it, in the entries,
    the problems and the scan's frame alike, keeps the byte as a surrogate
    escape (U+DCE9), as Python names such files, and goes back to its bytes."""
    data = ("name,q,e,peri,node,incl,tp\n"
            "Caf\xe9,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978\n"
            "Ren\xe9e,0.9,\xe9,1,2,3,2451545.0\n").encode("latin-1")
    path = tmp_path / os.fsdecode(b"comets-\xe9.csv")
    path.write_bytes(data)
    name = "Caf\udce9"
    for source in (path, str(path), io.BytesIO(data)):
        with pytest.warns(UserWarning, match="1 line"):
            read = shower.read_catalogue(source)
        (entry,) = read.entries
        assert entry.name == name and read[0].name == name
        assert entry.name.encode("utf-8", "surrogateescape") == b"Caf\xe9"
        (problem,) = read.problems
        assert problem.line == 3 and problem.unreadable
        assert isinstance(problem.reason, str)
        assert problem.file == ("<stream>" if isinstance(source, io.BytesIO) else str(path))
        assert shower.scan(read, 2026)["name"].tolist() == [name, name]
        again = pickle.loads(pickle.dumps(entry))
        assert again.name == name and again.orbit == entry.orbit
    # An entry made in Python with such a name scans under the same name.
    made = shower.CatalogueEntry(name, entry.orbit)
    assert made.name == name
    assert shower.scan([made], 2026)["name"].tolist() == [name, name]


def test_a_time_since_the_nearest_point_beyond_the_asymptote_is_nan(program, tmp_path):
    """A hyperbola of tiny perihelion distance: its post-perihelion arc comes
    nearest to the Earth's orbit at a true anomaly beyond its asymptote, where
    the body never is, so that the arc has no dt (NaN; empty in the CSV),
    while the pre-perihelion arc has one."""
    orbit = shower.ParentOrbit(1e-6, 5.0, 181.0, 0.0, 0.0, perihelion=2461100.5)
    frame = shower.scan({"tiny q": orbit}, 2026)
    path = tmp_path / "tiny.csv"
    path.write_text("name,q,e,peri,node,incl,tp\ntiny q,1e-6,5,181,0,0,2461100.5\n")
    assert_frame_is_csv(frame, run_program(program, "scan", str(path), "--year", "2026"))
    assert frame["arc"].tolist() == ["pre", "post"]
    dt = frame["dt"].tolist()
    assert not math.isnan(dt[0]) and math.isnan(dt[1])
    assert not frame["min_dist"].isna().any()
    assert shower.predict(orbit, 2026).post_perihelion.approach.dt is None


def test_ctrl_c_stops_a_long_scan_of_one_object_within_a_second():
    """Ctrl-C during a scan of one object over many years (some 40 s of
    work): the scan's threads stop between years, and KeyboardInterrupt
    reaches the caller within about a second, not when the object is done."""
    assert_ctrl_c_stops('shower.scan(orbit, range(-9999, 10000), jobs=2)')
