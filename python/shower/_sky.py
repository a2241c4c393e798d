"""The times of UTC and the sky of an observer's site: datetimes of UTC for
the moments of the library (which computes in TT), and what a site sees of
a maximum as objects and as a DataFrame of the night."""

import datetime as _datetime
import math

from . import _core

DARKNESS = ("nautical", "astronomical")

# The columns of a scan with a site, after the columns of every scan: what
# the site sees at each maximum and in the dark period nearest it.
SITE_COLUMNS = ("radiant_alt", "radiant_az", "sun_alt", "moon_alt", "moon_illum", "moon_sep",
                "dark_start_utc", "dark_end_utc", "best_utc", "best_alt")

# The columns of the night's table (shower.visibility), after utc.
NIGHT_COLUMNS = ("jd_tt", "radiant_alt", "radiant_az", "sun_alt", "moon_alt", "moon_illum")

# The Julian day number of 0001-01-01 of the proleptic Gregorian calendar,
# Python's day 1 (datetime.date.fromordinal(1)).
_ORDINAL_JDN = 1721425


def _day_number(year, month, day):
    """The Julian day number of a day of the library's calendar (Julian
    before 1582 October 15), through its noon."""
    noon = _core.CalendarDate(year, month, day + 0.5)
    return round(_core.julian_date_from_centuries(_core.centuries_from_date(noon)))


def utc_datetime(jd_tt):
    """The UTC of a moment in TT [Julian date] as an aware datetime
    (tzinfo datetime.timezone.utc) of the proleptic Gregorian calendar, to
    the millisecond (a Julian date, a double, holds a moment of our era to
    about 40 microseconds: the night's steps at whole 10 minutes come out
    whole); a moment within a leap second (23:59:60), which datetime cannot
    hold, becomes 23:59:59.999. None outside datetime's years 1 to 9999;
    format_utc writes every year."""
    year, month, day, hour, minute, second = _core.utc_fields(jd_tt)
    ordinal = _day_number(year, month, day) - _ORDINAL_JDN
    if not 1 <= ordinal <= _datetime.date.max.toordinal():
        return None
    microseconds = min(round(second * 1e3), 59_999) * 1000
    start = _datetime.datetime.combine(_datetime.date.fromordinal(ordinal),
                                       _datetime.time(hour, minute),
                                       tzinfo=_datetime.timezone.utc)
    try:
        return start + _datetime.timedelta(microseconds=microseconds)
    except OverflowError:  # rounded past 9999-12-31T23:59:59.999999
        return None


def format_utc(jd_tt, decimals=0):
    """The UTC of a moment in TT [Julian date] as ISO 8601 text, as the
    records write it: "2026-08-12T10:33:12Z" (decimals: of the seconds)."""
    return _core.format_utc(jd_tt, decimals)


def tt_minus_utc(jd_tt):
    """TT - UTC at a moment in TT [s] and its source: "leap-seconds"
    (32.184 s + TAI - UTC, from 1960 to the end of the leap-second table) or
    "delta-t-model" (Delta T of Espenak & Meeus, 2006, before and after)."""
    return _core.tt_minus_utc(jd_tt)


def jd_tt_of(when):
    """A moment as a Julian date (TT): a float is one already; an aware
    datetime is UTC (or a zone's time, turned to UTC), a naive one TT, as
    for the perihelion passage of ParentOrbit."""
    if isinstance(when, _datetime.datetime):
        return _core.jd_tt_of_datetime(when)
    if isinstance(when, (bool, str, bytes)) or not hasattr(when, "__float__"):
        raise TypeError(f"a Julian date (TT) or a datetime, not {type(when).__name__}")
    return float(when)


def site_of(site):
    """A shower.Site, from itself or from a (lat, lon[, height]) sequence."""
    if isinstance(site, _core.Site):
        return site
    if isinstance(site, (tuple, list)) and len(site) in (2, 3):
        return _core.Site(*site)
    raise TypeError("site: a shower.Site, or (lat, lon) or (lat, lon, height) in degrees and "
                    f"metres; not {type(site).__name__}")


def darkness_of(darkness):
    if darkness not in DARKNESS:
        raise ValueError(f"darkness: 'nautical' (the Sun below -12 degrees) or 'astronomical' "
                         f"(below -18 degrees), not {darkness!r}")
    return darkness


def shower_prediction_of(prediction, arc=None):
    """The method's prediction whose maximum is looked at: a
    ShowerPrediction itself; a MethodOutcome's prediction; the best method's
    of an ArcPrediction; of a Prediction, the best method's of the arc named
    (arc="pre" or "post"), by default of the arc whose best method has the
    smaller D."""
    if isinstance(prediction, _core.ShowerPrediction):
        return prediction
    if isinstance(prediction, _core.MethodOutcome):
        if prediction.prediction is None:
            raise ValueError("the method made no prediction: no maximum to look at")
        return prediction.prediction
    if isinstance(prediction, _core.ArcPrediction):
        if prediction.best is None:
            raise ValueError("no method applies to the arc: no maximum to look at")
        return prediction[prediction.best.method].prediction
    if isinstance(prediction, _core.Prediction):
        arcs = [prediction.arc(arc)] if arc is not None else [
            a for a in (prediction.pre_perihelion, prediction.post_perihelion)
            if a.best is not None]
        arcs = [a for a in arcs if a.best is not None]
        if not arcs:
            raise ValueError("no method applies" + (f" to the arc {arc!r}" if arc else "")
                             + ": no maximum to look at")
        best = min(arcs, key=lambda a: a.best.d)
        return best[best.best.method].prediction
    raise TypeError("prediction: a shower.Prediction, ArcPrediction, MethodOutcome or "
                    f"ShowerPrediction, not {type(prediction).__name__}")


def sky_at(site, alpha, delta, when):
    """The sky of a site at a moment (a Julian date in TT, or a datetime:
    aware is UTC, naive is TT) for a radiant of J2000 right ascension and
    declination [degrees]: a shower.SkyAt with radiant_alt, radiant_az,
    sun_alt, moon_alt, moon_az, moon_illum and moon_sep (degrees; observed
    altitudes, refracted by a standard atmosphere; azimuths from north
    through east)."""
    return _core.sky_at(site_of(site), float(alpha), float(delta), jd_tt_of(when))


def visibility_of(prediction, site, darkness="nautical", night=False, arc=None):
    """The shower.Visibility of a prediction's maximum seen from the site."""
    p = shower_prediction_of(prediction, arc)
    return _core.visibility(site_of(site), p, darkness_of(darkness), bool(night))


def night_frame(vis):
    """The night's table of a Visibility as a DataFrame: utc (aware
    datetimes of UTC; datetime64[ns, UTC] where pandas holds the years) and
    the NIGHT_COLUMNS."""
    import pandas as pd

    table = vis.table
    utc = [utc_datetime(jd) for jd in table["jd_tt"]]
    frame = pd.DataFrame({"utc": pd.Series(utc, dtype=object)})
    try:
        frame["utc"] = pd.to_datetime(frame["utc"], utc=True)
    except (pd.errors.OutOfBoundsDatetime, OverflowError, ValueError, TypeError):
        pass  # beyond pandas' years 1677-2262: the datetimes themselves
    for name in NIGHT_COLUMNS:
        frame[name] = pd.Series(table[name], dtype="float64")
    return frame


def visibility(prediction, site, darkness="nautical", arc=None):
    """The night around a prediction's maximum seen from a site, in steps of
    10 minutes of UTC, as a pandas DataFrame with the columns

        utc, jd_tt, radiant_alt, radiant_az, sun_alt, moon_alt, moon_illum

    (utc an aware time of UTC, jd_tt the same moment as a Julian date in TT;
    altitudes observed, refracted by a standard atmosphere, and azimuths from
    north through east, in degrees; moon_illum the illuminated fraction of
    the Moon's disc, 0 to 1). The table runs from an hour before the earlier
    of the dark period's start and the maximum to an hour after the later of
    its end and the maximum (12 hours either side of the maximum when there
    is no dark period).

    prediction: a ShowerPrediction, or the best method's of a MethodOutcome,
    ArcPrediction or Prediction (see arc). site: a shower.Site or (lat, lon[,
    height]). darkness: "nautical" (the Sun below -12 degrees) or
    "astronomical" (-18 degrees). The frame's attrs["visibility"] is the
    shower.Visibility (the maximum, the dark period, the radiant's best
    moment), which shower.plot.visibility draws from.
    """
    vis = visibility_of(prediction, site, darkness, night=True, arc=arc)
    frame = night_frame(vis)
    frame.attrs["visibility"] = vis
    return frame


def visibility_to_dict(vis):
    """A Visibility as a dictionary of plain values, the keys of the records
    (times as ISO 8601 text of UTC, None where absent)."""
    at = vis.at_maximum

    def text(jd):
        return None if jd is None else _core.format_utc(jd, 0)

    return {
        "site": {"lat": vis.site.lat, "lon": vis.site.lon, "height": vis.site.height},
        "darkness": vis.darkness,
        "radiant_alt": at.radiant_alt, "radiant_az": at.radiant_az, "sun_alt": at.sun_alt,
        "moon_alt": at.moon_alt, "moon_illum": at.moon_illum, "moon_sep": at.moon_sep,
        "factor": vis.factor_at_maximum,
        "kind": vis.kind,
        "dark_start_utc": text(vis.dark_start_jd), "dark_end_utc": text(vis.dark_end_jd),
        "best_utc": text(vis.best_jd), "best_alt": vis.best_alt,
        "best_factor": vis.best_factor,
    }


def _degrees(x):
    return f"{x:.0f}°"


_POINTS = ("north", "north-east", "east", "south-east", "south", "south-west", "west",
           "north-west")


def compass(azimuth):
    """The point of the compass (eight points) of an azimuth [degrees]."""
    return _POINTS[int(math.floor((azimuth % 360.0) / 45.0 + 0.5)) % 8]


def _hhmm(jd):
    return _core.format_utc(jd, 0)[11:16]


def visibility_text(vis):
    """The night in words: where the radiant stands at the maximum, and what
    the dark hours offer."""
    at = vis.at_maximum
    limit = -12.0 if vis.darkness == "nautical" else -18.0
    sky = ("it is daylight" if at.sun_alt > -0.833 else
           "it is twilight" if at.sun_alt > limit else "it is dark")
    place = (f"the radiant is {_degrees(at.radiant_alt)} up in the {compass(at.radiant_az)}"
             if at.radiant_alt > 0 else
             f"the radiant is below the horizon ({_degrees(at.radiant_alt)})")
    words = f"at the maximum, {_hhmm(at.jd_tt)} UTC, {place} and {sky}"
    if vis.kind == "midnight-sun" or vis.best_alt is None:
        return f"{words}; {vis.kind_text}"
    span = ("the polar night" if vis.kind == "polar-night" else
            f"the dark hours {_hhmm(vis.dark_start_jd)}–{_hhmm(vis.dark_end_jd)} UTC")
    moon = (f"the Moon {vis.moon_illumination * 100:.0f}% lit and "
            + ("below the horizon" if vis.moon_highest is not None and vis.moon_highest < 0 else
               f"up to {_degrees(vis.moon_highest)}"))
    radiant = (f"the radiant from {_degrees(vis.radiant_lowest)} to {_degrees(vis.best_alt)}"
               if vis.best_alt > 0 else "the radiant below the horizon")
    return f"{words}; {span} have {radiant}, {moon}"
