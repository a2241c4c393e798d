"""shower.ParentOrbit and shower.predict: the command line's JSON to the last
bit, the forms of the perihelion date, refusals naming their field, and a
method stopped by a failed check."""

import datetime
import json
import math
import pickle

import pytest

import shower
from conftest import STOPPED, SWIFT_TUTTLE, bits, comet_rows, run_program

# The comets compared with the command line: every 150th of the list (all
# kinds: short-period, long-period, near-parabolic, hyperbolic), and orbits of
# note: the Perseids' and the Leonids' parents, 217P/LINEAR and 182P/LONEOS
# (ties and tolerances of the approach search and of method H), a parent of
# e above 5 (method B at the end of its scans), and the orbit whose method Q
# is stopped by a failed check.
NOTED = ["109P/Swift-Tuttle", "55P/Tempel-Tuttle", "217P/LINEAR", "182P/LONEOS"]
MADE_UP = [
    ("hyperbola e 6", 0.5, 6.0, 40.0, 300.0, 60.0, (2020, 5, 17.25)),
    ("stopped", STOPPED["q"], STOPPED["e"], STOPPED["peri"], STOPPED["node"], STOPPED["incl"],
     STOPPED["perihelion"]),
]


def sampled_comets():
    rows = comet_rows()
    noted = [r for r in rows if r[0] in NOTED]
    assert len(noted) == len(NOTED)
    return [r for r in rows[::150] if r[1] < 10.0] + noted + MADE_UP


def date_option(ymd):
    year, month, day = ymd
    return f"{year:04d}-{month:02d}-{day!r}" if day >= 10 else f"{year:04d}-{month:02d}-0{day!r}"


def check_method(method, letter, outcome):
    """One method of the JSON against the outcome of the same method."""
    assert method["method"] == letter
    p = outcome.prediction
    if p is None:
        for key in ("d", "alpha", "delta", "vg", "vh", "solar_longitude", "max_jd", "max_date",
                    "q", "e", "peri", "node", "incl"):
            assert method[key] is None, (letter, key)
        if outcome.stop is not None:
            assert method["status"] == "stopped"
            assert method["message"] == outcome.stop.message
        else:
            assert method["status"] == "not-applicable"
        return
    assert method["status"] == "ok"
    pairs = {
        "d": p.d, "alpha": p.right_ascension, "delta": p.declination, "vg": p.geocentric_speed,
        "vh": p.heliocentric_speed, "solar_longitude": p.solar_longitude,
        "max_jd": p.julian_date_of_maximum, "q": p.orbit.q, "e": p.orbit.e,
        "peri": p.orbit.peri, "node": p.orbit.node, "incl": p.orbit.incl,
    }
    for key, value in pairs.items():
        # JSON has no NaN: a value that is not a number is written null.
        expected = math.nan if method[key] is None else method[key]
        assert bits(expected) == bits(value), (letter, key)


def check_arc(expected, arc):
    assert [m["method"] for m in expected["methods"]] == list(shower.METHODS)
    for method, (letter, outcome) in zip(expected["methods"], arc.methods.items()):
        check_method(method, letter, outcome)
    if arc.best is None:
        assert expected["best"] is None
    else:
        assert expected["best"]["method"] == arc.best.method
        assert bits(expected["best"]["d"]) == bits(arc.best.d)
    a = arc.approach
    if a is None:
        assert expected["approach"] is None
    else:
        e = expected["approach"]
        assert bits(e["t_jd"]) == bits(a.julian_date)
        assert bits(e["min_dist"]) == bits(a.min_distance)
        assert bits(e["dist"]) == bits(a.body_distance)
        assert bits(e["dt"]) == bits(a.days_since_nearest_point)
        assert bits(e["true_anomaly"]) == bits(a.true_anomaly)


@pytest.mark.parametrize("comet", sampled_comets(), ids=lambda c: c[0])
def test_predict_equals_the_command_lines_json(program, comet):
    name, q, e, peri, node, incl, ymd = comet
    first, last = 2026, 2027
    out = run_program(program, "predict", "--format", "json", "--q", repr(q), "--e", repr(e),
                      "--peri", repr(peri), "--node", repr(node), "--incl", repr(incl),
                      "--perihelion", date_option(ymd), "--year", str(first), "--to", str(last))
    expected = json.loads(out)
    orbit = shower.ParentOrbit(q, e, peri, node, incl, perihelion=ymd)
    assert bits(expected["orbit"]["tp"]) == bits(orbit.perihelion_jd)
    assert [y["year"] for y in expected["years"]] == [first, last]
    for year in expected["years"]:
        prediction = shower.predict(orbit, year["year"])
        assert prediction.year == year["year"]
        check_arc(year["pre"], prediction.pre_perihelion)
        check_arc(year["post"], prediction.post_perihelion)


def test_julian_date_of_perihelion_as_the_command_lines_tp(program):
    tp = 2448968.49978
    out = run_program(program, "predict", "--format", "json", "--q", "0.95951616",
                      "--e", "0.96322576", "--peri", "152.98217", "--node", "139.38119",
                      "--incl", "113.45382", "--tp", repr(tp), "--year", "2026")
    expected = json.loads(out)["years"][0]
    prediction = shower.predict(shower.ParentOrbit(0.95951616, 0.96322576, 152.98217,
                                                   139.38119, 113.45382, perihelion=tp), 2026)
    check_arc(expected["pre"], prediction.pre_perihelion)
    check_arc(expected["post"], prediction.post_perihelion)


ELEMENTS = (0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382)


@pytest.mark.parametrize("perihelion, same_as", [
    # A time of day that a double holds exactly: noon, and 18:00 TT.
    (datetime.datetime(1992, 12, 11, 12, 0), (1992, 12, 11.5)),
    (datetime.datetime(1992, 12, 11, 18, 0), (1992, 12, 11.75)),
    (datetime.date(1992, 12, 11), (1992, 12, 11.0)),
    (shower.CalendarDate(1992, 12, 11.99978), (1992, 12, 11.99978)),
    ([1992, 12, 11.99978], (1992, 12, 11.99978)),
])
def test_forms_of_the_perihelion_date(perihelion, same_as):
    orbit = shower.ParentOrbit(*ELEMENTS, perihelion=perihelion)
    assert bits(orbit.perihelion_time) == bits(
        shower.ParentOrbit(*ELEMENTS, perihelion=same_as).perihelion_time)


@pytest.mark.parametrize("zone, local", [
    (datetime.timezone.utc, datetime.datetime(2020, 5, 17, 18, 0)),
    (datetime.timezone(datetime.timedelta(hours=-5)), datetime.datetime(2020, 5, 17, 13, 0)),
    (datetime.timezone(datetime.timedelta(hours=5, minutes=30)),
     datetime.datetime(2020, 5, 17, 23, 30)),
])
def test_a_datetime_with_a_time_zone_is_utc_turned_to_tt(zone, local):
    """18:00 UTC of 2020 May 17, in any zone, is 18:01:09.184 TT: TT - UTC
    is 32.184 s + (TAI - UTC), and TAI - UTC 37 s from 2017 January 1 (IERS
    Bulletin C 52, https://datacenter.iers.org/data/16/bulletinc-052.txt)."""
    aware = shower.ParentOrbit(*ELEMENTS, perihelion=local.replace(tzinfo=zone))
    tt = shower.ParentOrbit(*ELEMENTS, perihelion=datetime.datetime(2020, 5, 17, 18, 1, 9, 184000))
    # Equal within a millisecond (the two come by different roads: fields of
    # UTC through the leap seconds, a day's fraction of TT).
    assert abs(aware.tp - tt.tp) * 86400.0 < 1e-3


def test_a_datetime_keeps_its_microseconds():
    t = datetime.datetime(1992, 12, 11, 23, 59, 40, 992000)
    orbit = shower.ParentOrbit(*ELEMENTS, perihelion=t)
    day = orbit.perihelion_date.day
    assert orbit.perihelion_date.month == 12
    # 23:59:40.992 is day 11.99978 to 1e-8 day (1 ms); the round trip of the
    # date through the time scale is good to about 1e-9 day.
    assert abs(day - (11 + ((23 * 60 + 59) * 60 + 40.992) / 86400.0)) < 1e-8


@pytest.mark.parametrize("kwargs, field, value", [
    (dict(q=0.0), "q", 0.0),
    (dict(q=10.0), "q", 10.0),
    (dict(q=float("nan")), "q", None),
    (dict(e=-0.1), "e", -0.1),
    (dict(e=10.0), "e", 10.0),
    (dict(peri=360.0), "peri", 360.0),
    (dict(node=-1e-9), "node", -1e-9),
    (dict(incl=180.0), "incl", 180.0),
    (dict(perihelion=(10000, 1, 1.0)), "perihelion_year", 10000.0),
    (dict(perihelion=(1992, 13, 1.0)), "perihelion_month", 13.0),
    (dict(perihelion=(1992, 12, 32.0)), "perihelion_day", 32.0),
    # Python's integers have no size: beyond a C integer they are refused too.
    (dict(perihelion=(10**12, 1, 1.0)), "perihelion_year", 1e12),
    (dict(perihelion=(1992, -2**40, 1.0)), "perihelion_month", -2.0**40),
    (dict(perihelion=-2e6), "tp", -2e6),
    (dict(perihelion=6e6), "tp", 6e6),
])
def test_a_value_out_of_range_is_refused_with_its_field(kwargs, field, value):
    args = dict(SWIFT_TUTTLE, **kwargs)
    with pytest.raises(shower.InputError) as refused:
        shower.ParentOrbit(**args)
    error = refused.value
    assert isinstance(error, ValueError)
    assert error.field == field
    text = str(error)
    assert text.startswith(error.field_name)
    assert error.range in text
    if value is None:
        assert error.value != error.value
    else:
        assert error.value == value


def test_the_year_of_investigation_is_checked():
    orbit = shower.ParentOrbit(**SWIFT_TUTTLE)
    with pytest.raises(shower.InputError) as refused:
        shower.predict(orbit, 10000)
    assert refused.value.field == "year"
    assert str(refused.value) == ("year of investigation 10000 is out of range: accepted is a "
                                  "whole number from -9999 to 9999")
    for year in (10**10, -10**20, 2026.5):
        with pytest.raises(shower.InputError) as refused:
            shower.predict(orbit, year)
        assert refused.value.field == "year"


@pytest.mark.parametrize("perihelion", ["1992-12-11", True, (1992, 12), None])
def test_a_perihelion_of_no_known_form_is_a_type_or_value_error(perihelion):
    with pytest.raises((TypeError, ValueError)):
        shower.ParentOrbit(*ELEMENTS, perihelion=perihelion)


def test_a_method_stopped_by_a_failed_check_carries_its_message():
    prediction = shower.predict(shower.ParentOrbit(**STOPPED), 2026)
    stopped = [letter for letter in shower.METHODS if prediction.pre_perihelion[letter].stop]
    assert stopped == ["Q"]
    message = prediction.first_stop.message
    assert message.startswith("ERROR IN SUBROUTINE `RADIANT`")
    for arc in (prediction.pre_perihelion, prediction.post_perihelion):
        assert arc["Q"].prediction is None and not arc["Q"].applicable
        assert arc["Q"].stop.message == message
        # The other methods are computed as usual, and the best method is one
        # of them.
        assert all(arc[m].applicable for m in "BWAHP")
        assert arc.best.method != "Q"
        assert arc.best.d == min(arc[m].prediction.d for m in "BWAHP")
    as_dict = prediction.to_dict()
    assert as_dict["pre_perihelion"]["methods"]["Q"]["stop"]["message"] == message
    assert f"Q  stopped: {message}" in repr(prediction)


def test_attributes_dictionary_and_text_of_a_prediction():
    prediction = shower.predict(shower.ParentOrbit(**SWIFT_TUTTLE), 2026)
    post = prediction.arc("post")
    assert post is not None and prediction.post_perihelion.best.method == post.best.method
    assert post.best.method == "P"
    assert prediction.pre_perihelion["A"].prediction is None
    assert prediction.pre_perihelion.approach is None
    assert not prediction.no_method_applies and prediction.first_stop is None
    d = prediction.to_dict()
    json.dumps(d)  # plain values only
    p = post["P"].prediction
    assert d["post_perihelion"]["methods"]["P"]["prediction"]["alpha"] == p.right_ascension
    assert d["post_perihelion"]["methods"]["P"]["prediction"]["orbit"]["q"] == p.orbit.q
    assert d["pre_perihelion"]["methods"]["A"]["prediction"] is None
    assert d["pre_perihelion"]["approach"] is None
    assert d["post_perihelion"]["approach"]["min_dist"] == post.approach.min_distance
    text = repr(prediction)
    assert "post-perihelion arc: best P (D 0.000)" in text
    assert "pre-perihelion arc: best B (D 0.753); no approach" in text
    assert text.count("not applicable") == 3
    with pytest.raises(KeyError):
        post["X"]
    with pytest.raises(KeyError):
        prediction.arc("both")


def test_orbits_are_pickled_and_released_threads_agree():
    orbit = shower.ParentOrbit(**SWIFT_TUTTLE)
    again = pickle.loads(pickle.dumps(orbit))
    assert again == orbit and type(again) is shower.ParentOrbit
    # predict() runs without the interpreter's lock: threads at once give the
    # results of one.
    from concurrent.futures import ThreadPoolExecutor

    one = json.dumps(shower.predict(orbit, 2026).to_dict())
    with ThreadPoolExecutor(4) as pool:
        runs = pool.map(lambda _: json.dumps(shower.predict(again, 2026).to_dict()), range(8))
        assert set(runs) == {one}


# The names of the command line's JSON, and the long names kept as aliases.
SHOWER_NAMES = {"alpha": "right_ascension", "delta": "declination", "vg": "geocentric_speed",
                "vh": "heliocentric_speed", "max_jd": "julian_date_of_maximum",
                "max_date": "date_of_maximum"}
APPROACH_NAMES = {"t_jd": "julian_date", "min_dist": "min_distance", "dist": "body_distance",
                  "dt": "days_since_nearest_point"}


def test_the_names_of_the_json_in_attributes_and_dictionaries(program):
    out = run_program(program, "predict", "--format", "json", "--q", "0.95951616",
                      "--e", "0.96322576", "--peri", "152.98217", "--node", "139.38119",
                      "--incl", "113.45382", "--perihelion", "1992-12-11.99978", "--year", "2026")
    expected = json.loads(out)
    orbit = shower.ParentOrbit(**SWIFT_TUTTLE)
    assert orbit.to_dict() == expected["orbit"]
    assert orbit.tp == orbit.perihelion_jd == expected["orbit"]["tp"]
    prediction = shower.predict(orbit, 2026)
    d = prediction.to_dict()
    for name in ("pre", "post"):
        arc, json_arc, dict_arc = prediction.arc(name), expected["years"][0][name], \
            d[f"{name}_perihelion"]
        assert dict_arc["approach"] == json_arc["approach"]
        assert dict_arc["best"] == json_arc["best"]
        if arc.approach is not None:
            for short, long in APPROACH_NAMES.items():
                assert getattr(arc.approach, short) == getattr(arc.approach, long), short
            assert shower._core.format_max_date(arc.approach.date) == json_arc["approach"]["date"]
        for method in json_arc["methods"]:
            outcome = arc[method["method"]]
            assert outcome.status == method["status"]
            p = outcome.prediction
            if p is None:
                assert dict_arc["methods"][method["method"]]["prediction"] is None
                continue
            values = dict_arc["methods"][method["method"]]["prediction"]
            fitted = values.pop("orbit")
            assert values == {key: method[key] for key in values}
            assert fitted == {key: method[key] for key in ("q", "e", "peri", "node", "incl")}
            for short, long in SHOWER_NAMES.items():
                assert getattr(p, short) == getattr(p, long), short
            assert p.alpha == method["alpha"] and p.max_jd == method["max_jd"]


@pytest.mark.parametrize("cls, good, state, error", [
    (shower.ParentOrbit, shower.ParentOrbit(**SWIFT_TUTTLE), (0.9, 0.9, 1.0), ValueError),
    (shower.ParentOrbit, shower.ParentOrbit(**SWIFT_TUTTLE), (0.9, 0.9, 1.0, 2.0, 3.0, 0.1, None, 7),
     ValueError),
    (shower.ParentOrbit, shower.ParentOrbit(**SWIFT_TUTTLE), (0.9, 0.9, 1.0, 2.0, 3.0, 0.1, "x"),
     TypeError),
    (shower.ParentOrbit, shower.ParentOrbit(**SWIFT_TUTTLE, epoch_jd=2448960.5),
     (0.9, 0.9, 1.0, 2.0, 3.0, 0.1, 1e10), ValueError),
    (shower.ParentOrbit, shower.ParentOrbit(**SWIFT_TUTTLE), (0.9, 0.9, 1.0, 2.0, 3.0, "x"),
     TypeError),
    (shower.ParentOrbit, shower.ParentOrbit(**SWIFT_TUTTLE),
     (float("nan"), 0.9, 1.0, 2.0, 3.0, 0.1), shower.InputError),
    (shower.ParentOrbit, shower.ParentOrbit(**SWIFT_TUTTLE), None, TypeError),
    (shower.CalendarDate, shower.CalendarDate(1992, 12, 11.5), (1992, 12), ValueError),
    (shower.CalendarDate, shower.CalendarDate(1992, 12, 11.5), (1992, 12, 11.5, 0), ValueError),
    (shower.CalendarDate, shower.CalendarDate(1992, 12, 11.5), (1992, "12", 11.5), TypeError),
    (shower.CatalogueEntry, shower.CatalogueEntry("109P", shower.ParentOrbit(**SWIFT_TUTTLE), 4),
     ("109P", None, 4), TypeError),
    (shower.CatalogueEntry, shower.CatalogueEntry("109P", shower.ParentOrbit(**SWIFT_TUTTLE), 4),
     ("109P",), ValueError),
    (shower.CatalogueEntry, shower.CatalogueEntry("109P", shower.ParentOrbit(**SWIFT_TUTTLE), 4),
     (109, shower.ParentOrbit(**SWIFT_TUTTLE), 4), TypeError),
])
def test_a_bad_pickled_state_is_refused(cls, good, state, error):
    # The state of a good object goes through pickle and back to an equal one.
    again = pickle.loads(pickle.dumps(good))
    assert type(again) is cls and repr(again) == repr(good)
    blank = cls.__new__(cls)
    with pytest.raises(error):
        blank.__setstate__(state)


@pytest.mark.parametrize("year", [True, False, "2026", None, b"2026", [2026]])
def test_a_year_that_is_not_a_number_is_a_type_error(year):
    with pytest.raises(TypeError, match="year"):
        shower.predict(shower.ParentOrbit(**SWIFT_TUTTLE), year)


def test_predict_takes_a_catalogue_entry_and_names_its_prediction():
    orbit = shower.ParentOrbit(**SWIFT_TUTTLE)
    of_entry = shower.predict(shower.CatalogueEntry("109P/Swift-Tuttle", orbit), 2026)
    of_orbit = shower.predict(orbit, 2026)
    assert of_entry.name == "109P/Swift-Tuttle" and of_orbit.name is None
    assert json.dumps(of_entry.to_dict()) == json.dumps(of_orbit.to_dict())


@pytest.mark.parametrize("a, b, equal", [
    ((2026, 8, 12.5), (2026, 8, 12.5), True),
    ((2026, 8, 12.5), (2026, 8, 13.5), False),
    ((2026, 8, 12.5), (2026, 8, 12.75), False),
    ((2026, 8, 12.5), (2026, 9, 12.5), False),
    ((2026, 8, 12.5), (2025, 8, 12.5), False),
])
def test_calendar_dates_are_equal_when_year_month_and_day_are(a, b, equal):
    x, y = shower.CalendarDate(*a), shower.CalendarDate(*b)
    assert (x == y) is equal and (x != y) is not equal
    if equal:
        assert hash(x) == hash(y)


@pytest.mark.parametrize("other", [None, 5, (2026, 8, 12.5), "2026-08-12.50"])
def test_a_calendar_date_is_not_equal_to_what_is_no_date(other):
    date = shower.CalendarDate(2026, 8, 12.5)
    assert date != other and not date == other
    orbit = shower.ParentOrbit(**SWIFT_TUTTLE)
    assert orbit != other and not orbit == other


@pytest.mark.parametrize("date, expected", [
    ((2000, 1, 1.5), datetime.datetime(2000, 1, 1, 12)),
    ((2026, 8, 12.25), datetime.datetime(2026, 8, 12, 6)),
    ((1992, 12, 11.99978), datetime.datetime(1992, 12, 11, 23, 59, 40, 992000)),
    # The last day of the Julian calendar and the first of the Gregorian:
    # consecutive days, 1582 October 14 and 15 of the proleptic Gregorian.
    ((1582, 10, 4.0), datetime.datetime(1582, 10, 14)),
    ((1582, 10, 15.0), datetime.datetime(1582, 10, 15)),
    # 1500 is a leap year of the Julian calendar only: its February 29 is the
    # day that takes the calendars from 9 to 10 days apart.
    ((1500, 2, 28.0), datetime.datetime(1500, 3, 9)),
    ((1500, 3, 1.0), datetime.datetime(1500, 3, 11)),
])
def test_a_calendar_date_as_a_datetime(date, expected):
    assert shower.CalendarDate(*date).to_datetime() == expected


@pytest.mark.parametrize("date", [(-44, 3, 15.5), (-100, 3, 1.25), (1, 1, 1.0)])
def test_a_calendar_date_outside_datetimes_days_is_a_value_error(date):
    # Julian 0001-01-01 is two days before datetime's first day; the message
    # says why, in the package's words.
    with pytest.raises(ValueError, match="years 1 to 9999"):
        shower.CalendarDate(*date).to_datetime()
