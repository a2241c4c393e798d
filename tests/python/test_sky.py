"""The sky of a site in Python: shower.Site and its refusals, the maxima in
UTC, the night around a maximum as a DataFrame, predictions and scans for a
site, and the chart of the night."""

import datetime
import math
import pickle

import matplotlib.dates as mdates
import matplotlib.pyplot as plt
import numpy as np
import pytest

import shower
import shower.plot
from conftest import SWIFT_TUTTLE, bits

UTC = datetime.timezone.utc
# A site of central Europe, and the Perseids' parent in 2026.
VIENNA = shower.Site(48.2, 16.4, 200.0)


@pytest.fixture(scope="module")
def perseids():
    return shower.predict(shower.ParentOrbit(**SWIFT_TUTTLE), 2026)


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


@pytest.mark.parametrize("args, field, value", [
    ((90.5, 0.0), "latitude", 90.5),
    ((-91.0, 0.0), "latitude", -91.0),
    ((math.nan, 0.0), "latitude", None),
    ((0.0, 360.5), "longitude", 360.5),
    ((0.0, -361.0), "longitude", -361.0),
    ((0.0, math.inf), "longitude", math.inf),
    ((0.0, 0.0, -400.5), "height", -400.5),
    ((0.0, 0.0, 9000.5), "height", 9000.5),
    # The first field refused is named.
    ((100.0, 400.0, 1e5), "latitude", 100.0),
])
def test_a_site_out_of_range_is_refused_naming_its_field(args, field, value):
    with pytest.raises(shower.SiteError) as refused:
        shower.Site(*args)
    assert isinstance(refused.value, ValueError)
    assert refused.value.field == field
    assert field in str(refused.value)
    if value is None:
        assert math.isnan(refused.value.value)
    else:
        assert refused.value.value == value


@pytest.mark.parametrize("lon, kept", [(180.0, 180.0), (-180.0, 180.0), (270.0, -90.0),
                                       (-270.0, 90.0), (360.0, 0.0), (-0.5, -0.5)])
def test_a_sites_longitude_is_kept_within_a_turn(lon, kept):
    site = shower.Site(-33.9, lon, 9000.0)
    assert (site.lat, site.lon, site.height) == (-33.9, kept, 9000.0)
    assert pickle.loads(pickle.dumps(site)) == site
    assert site == shower.Site(-33.9, kept, 9000.0) and site != shower.Site(-33.9, kept + 1.0)


def test_the_maximum_in_utc(perseids):
    p = perseids.post_perihelion["P"].prediction
    # TT - UTC is 69.184 s in 2026 (32.184 s + 37 s of TAI - UTC from 2017
    # January 1: IERS Bulletin C 52,
    # https://datacenter.iers.org/data/16/bulletinc-052.txt); JD 2440587.5 is
    # 1970-01-01T00:00.
    expected = (datetime.datetime(1970, 1, 1, tzinfo=UTC)
                + datetime.timedelta(days=p.max_jd - 2440587.5, seconds=-69.184))
    assert p.max_utc.tzinfo is not None and p.max_utc.utcoffset() == datetime.timedelta(0)
    assert abs((p.max_utc - expected).total_seconds()) < 1e-3
    assert shower.tt_minus_utc(p.max_jd) == (69.184, "leap-seconds")
    rounded = expected + datetime.timedelta(seconds=0.5)
    assert p.max_utc_text == shower.format_utc(p.max_jd) == f"{rounded:%Y-%m-%dT%H:%M:%S}Z"


@pytest.mark.parametrize("moment", [
    datetime.datetime(1000, 3, 1, 6, 0, 0, 250000, tzinfo=UTC),  # Julian calendar, Delta T model
    datetime.datetime(1582, 10, 15, 0, 0, tzinfo=UTC),            # the first Gregorian day
    datetime.datetime(1955, 6, 30, 23, 59, 59, tzinfo=UTC),       # the model's fade to the table
    datetime.datetime(1972, 1, 1, 0, 0, 0, 1000, tzinfo=UTC),     # after the first leap second
    datetime.datetime(2016, 12, 31, 23, 59, 59, 999000, tzinfo=UTC),
    datetime.datetime(2026, 8, 12, 10, 33, 12, tzinfo=datetime.timezone(datetime.timedelta(hours=2))),
    datetime.datetime(9000, 12, 31, 12, 0, tzinfo=UTC),
])
def test_utc_to_tt_and_back_is_exact_to_the_millisecond(moment):
    orbit = shower.ParentOrbit(1.0, 0.5, 0.0, 0.0, 0.0, perihelion=moment)
    back = shower.utc_datetime(orbit.tp)
    assert abs((back - moment).total_seconds()) < 1e-3, back
    # The source of TT - UTC: the model before 1960, the table after.
    source = shower.tt_minus_utc(orbit.tp)[1]
    assert source == ("leap-seconds" if 1960 <= moment.year < 3000 else "delta-t-model")


def test_the_night_around_the_maximum_as_a_frame(perseids):
    frame = shower.visibility(perseids, VIENNA)
    vis = frame.attrs["visibility"]
    p = perseids.post_perihelion["P"].prediction  # the best method of the better arc
    assert bits(vis.at_maximum.jd_tt) == bits(p.max_jd)
    assert list(frame.columns) == ["utc", "jd_tt", "radiant_alt", "radiant_az", "sun_alt",
                                   "moon_alt", "moon_illum"]
    assert str(frame["utc"].dtype) == "datetime64[ns, UTC]"
    # Steps of 10 minutes on whole minutes of UTC, from an hour before the
    # earlier of the dark period's start and the maximum to an hour after
    # the later of its end and the maximum.
    steps = set(frame["utc"].diff().dropna().dt.total_seconds())
    assert steps == {600.0}
    assert (frame["utc"].dt.minute % 10 == 0).all() and (frame["utc"].dt.second == 0).all()
    first, last = frame["jd_tt"].iloc[0], frame["jd_tt"].iloc[-1]
    start = min(vis.dark_start_jd, p.max_jd)
    end = max(vis.dark_end_jd, p.max_jd)
    assert start - 1 / 24 - 1 / 144 <= first <= start - 1 / 24 + 1 / 144
    assert end + 1 / 24 - 1 / 144 <= last <= end + 1 / 24 + 1 / 144
    # Every row is the sky of the site at its moment, column by column (the
    # table carries the frame of the maximum along: within 0.01 degrees).
    for row in frame.iloc[::17].itertuples():
        sky = shower.sky_at(VIENNA, p.alpha, p.delta, row.jd_tt)
        assert np.allclose((row.radiant_alt, row.radiant_az, row.sun_alt, row.moon_alt,
                            row.moon_illum),
                           (sky.radiant_alt, sky.radiant_az, sky.sun_alt, sky.moon_alt,
                            sky.moon_illum), rtol=0.0, atol=1e-2), row
    # The dark period: the Sun below -12 degrees inside it, above outside.
    inside = (frame["jd_tt"] > vis.dark_start_jd) & (frame["jd_tt"] < vis.dark_end_jd)
    assert (frame["sun_alt"][inside] < -12.0).all() and (frame["sun_alt"][~inside] > -12.5).all()
    # The radiant's highest in the dark: at least that of every step inside,
    # at most that of the steps a step beyond either end.
    around = (frame["jd_tt"] > vis.dark_start_jd - 1 / 144) & (frame["jd_tt"] < vis.dark_end_jd + 1 / 144)
    assert frame["radiant_alt"][inside].max() <= vis.best_alt <= frame["radiant_alt"][around].max()
    assert vis.dark_start_jd <= vis.best_jd <= vis.dark_end_jd


def test_an_astronomical_night_is_shorter_than_a_nautical_one(perseids):
    nautical = shower.visibility(perseids, VIENNA).attrs["visibility"]
    astronomical = shower.visibility(perseids, VIENNA, darkness="astronomical").attrs["visibility"]
    assert astronomical.darkness == "astronomical"
    assert nautical.dark_start_jd < astronomical.dark_start_jd < astronomical.dark_end_jd \
        < nautical.dark_end_jd


@pytest.mark.parametrize("site, kind", [
    # Mid-August the Sun stands 15 degrees north: at 80 degrees north it
    # never sinks below -12 degrees, at the south pole it stays at -15.
    (shower.Site(80.0, 20.0), "midnight-sun"),
    (shower.Site(-90.0, 0.0), "polar-night"),
    (shower.Site(0.0, 180.0), "dark"),
])
def test_nights_without_darkness(perseids, site, kind):
    frame = shower.visibility(perseids, site)
    vis = frame.attrs["visibility"]
    assert vis.kind == kind
    if kind == "dark":
        assert vis.dark_start_jd is not None and vis.dark_end_jd is not None
        return
    assert vis.dark_start_jd is None and vis.dark_end_jd is None
    assert "polar night" in vis.kind_text if kind == "polar-night" else "no dark period" in vis.kind_text
    # 12 hours either side of the maximum, in steps of 10 minutes.
    span = (frame["jd_tt"].iloc[-1] - frame["jd_tt"].iloc[0]) * 24.0
    assert 23.6 <= span <= 24.0 + 1e-6
    text = vis.to_dict()
    assert text["dark_start_utc"] is None and text["dark_end_utc"] is None
    assert (vis.best_jd is None) == (kind == "midnight-sun")


@pytest.mark.parametrize("call, error, words", [
    (lambda p: shower.visibility(p, VIENNA, darkness="civil"), ValueError, "darkness"),
    (lambda p: shower.visibility(p, "Vienna"), TypeError, "site"),
    (lambda p: shower.visibility(p, (48.2, 400.0)), shower.SiteError, "longitude"),
    (lambda p: shower.visibility(p.pre_perihelion["A"], VIENNA), ValueError, "no prediction"),
    (lambda p: shower.predict(p.orbit, 2026, site=(91.0, 0.0)), shower.SiteError, "latitude"),
    (lambda p: shower.scan([p.orbit], 2026, site=VIENNA, darkness="dark"), ValueError, "darkness"),
])
def test_refusals_name_the_argument(perseids, call, error, words):
    with pytest.raises(error, match=words):
        call(perseids)


def test_a_prediction_for_a_site(perseids):
    prediction = shower.predict(perseids.orbit, 2026, site=(48.2, 16.4, 200.0))
    assert prediction.site == VIENNA
    d = prediction.to_dict()
    assert d["site"] == {"lat": 48.2, "lon": 16.4, "height": 200.0}
    for arc in ("pre", "post"):
        for letter, outcome in prediction.arc(arc).methods.items():
            entry = d[f"{arc}_perihelion"]["methods"][letter]["visibility"]
            if outcome.prediction is None:
                assert letter not in prediction.visibility[arc] and entry is None
                continue
            vis = prediction.visibility[arc][letter]
            alone = shower.visibility(outcome, VIENNA).attrs["visibility"]
            assert bits(vis.at_maximum.radiant_alt) == bits(alone.at_maximum.radiant_alt)
            assert bits(vis.dark_start_jd) == bits(alone.dark_start_jd)
            assert vis.table["jd_tt"].size == 0  # no table unless asked for
            assert entry["radiant_alt"] == vis.at_maximum.radiant_alt
            assert entry["dark_start_utc"] == shower.format_utc(vis.dark_start_jd)
    # Without a site, none of it.
    assert perseids.site is None and perseids.visibility is None
    assert "site" not in perseids.to_dict()
    assert "visibility" not in perseids.to_dict()["post_perihelion"]["methods"]["P"]


def test_a_scan_for_a_site_has_the_sky_of_each_maximum(perseids):
    orbits = [("Swift-Tuttle", perseids.orbit),
              ("none", shower.ParentOrbit(5.0, 1.0, 0.0, 100.0, 10.0, perihelion=(2026, 1, 1.0)))]
    plain = shower.scan(orbits, 2026, all_methods=True, jobs=2)
    frame = shower.scan(orbits, 2026, all_methods=True, jobs=2, site=VIENNA,
                        darkness="astronomical")
    assert list(frame.columns) == list(shower.COLUMNS) + list(shower.SITE_COLUMNS)
    assert frame[list(shower.COLUMNS)].equals(plain)
    for row in frame.itertuples():
        if row.status != "ok":
            assert math.isnan(row.radiant_alt) and math.isnan(row.best_alt)
            assert row.dark_start_utc == row.dark_end_utc == row.best_utc == ""
            continue
        prediction = shower.predict(dict(orbits)[row.name], 2026).arc(row.arc)[row.method]
        vis = shower.visibility(prediction, VIENNA, darkness="astronomical").attrs["visibility"]
        at = vis.at_maximum
        assert [bits(x) for x in (row.radiant_alt, row.radiant_az, row.sun_alt, row.moon_alt,
                                  row.moon_illum, row.moon_sep, row.best_alt)] == \
            [bits(x) for x in (at.radiant_alt, at.radiant_az, at.sun_alt, at.moon_alt,
                               at.moon_illum, at.moon_sep, vis.best_alt)]
        assert (row.dark_start_utc, row.dark_end_utc, row.best_utc) == tuple(
            shower.format_utc(jd) for jd in (vis.dark_start_jd, vis.dark_end_jd, vis.best_jd))
    assert (frame["status"] == "ok").sum() >= 5


def test_the_chart_of_the_night(perseids):
    frame = shower.visibility(perseids, VIENNA)
    vis = frame.attrs["visibility"]
    fig = shower.plot.visibility(perseids, VIENNA)
    ax = fig.axes[0]

    def line(gid):
        (found,) = [a for a in ax.get_lines() if a.get_gid() == gid]
        return found

    x = mdates.date2num([t.to_pydatetime() for t in frame["utc"]])
    for gid, column in (("radiant", "radiant_alt"), ("sun", "sun_alt"), ("moon", "moon_alt")):
        assert np.allclose(line(gid).get_xdata(), x, atol=1e-9)
        assert line(gid).get_ydata().tolist() == frame[column].tolist()
    # The maximum's vertical line at its UTC.
    assert line("maximum").get_xdata()[0] == pytest.approx(
        mdates.date2num(perseids.post_perihelion["P"].prediction.max_utc), abs=1e-6)
    # Daylight and twilight shaded where the Sun stands above -0.833 and
    # between that and -12 degrees.
    shaded = {c.get_gid() for c in ax.collections}
    assert {"daylight", "twilight", "best"} <= shaded
    (best,) = [c for c in ax.collections if c.get_gid() == "best"]
    assert best.get_offsets()[0][1] == pytest.approx(vis.best_alt)
    assert ax.get_ylabel() == "altitude [°]" and ax.get_xlabel().startswith("UTC")
    assert "109P" not in ax.get_title() and "2026" in ax.get_title()
    # The frame's chart is the same, and the name given goes into the title.
    again = shower.plot.visibility(frame, name="109P/Swift-Tuttle").axes[0]
    assert [a.get_ydata().tolist() for a in again.get_lines() if a.get_gid() == "radiant"] == \
        [frame["radiant_alt"].tolist()]
    assert "109P/Swift-Tuttle" in again.get_title()


def test_the_chart_of_a_midnight_sun_has_no_dark_point(perseids):
    ax = shower.plot.visibility(perseids, (80.0, 20.0)).axes[0]
    gids = {c.get_gid() for c in ax.collections}
    assert "daylight" in gids and "best" not in gids
