"""Text forms and dictionaries of the result classes of shower._core."""

import math

from . import _core, _sky

ARCS = ("pre", "post")
ARC_NAMES = {"pre": "pre-perihelion", "post": "post-perihelion"}


def _date_text(date):
    # As the records of a scan write it: the day rounded to hundredths, a day
    # that rounds up past its month's end being the first of the next month.
    return _core.format_max_date(date)


def orbit_to_dict(orbit):
    """The parent orbit as a dictionary with the keys of the command line's
    JSON: the elements, tp (the perihelion time as a Julian date, TT),
    perihelion_date (its calendar date, YYYY-MM-DD.ddddd), epoch_jd (the
    epoch of the elements as a Julian date, TT) and epoch_date (written as
    perihelion_date), both None when the epoch is unknown."""
    epoch = orbit.epoch_jd
    return {
        "q": orbit.q,
        "e": orbit.e,
        "peri": orbit.peri,
        "node": orbit.node,
        "incl": orbit.incl,
        "tp": orbit.tp,
        "perihelion_date": _core.format_perihelion_date(orbit.perihelion_date),
        "epoch_jd": epoch,
        "epoch_date": None if epoch is None else _core.format_perihelion_date(
            _core.date_from_centuries((epoch - 2451545.0) / 36525.0)),
    }


def _shower_dict(p):
    fitted = p.orbit
    return {
        "d": p.d,
        "alpha": p.alpha,
        "delta": p.delta,
        "vg": p.vg,
        "vh": p.vh,
        "solar_longitude": p.solar_longitude,
        "max_jd": p.max_jd,
        "max_date": _date_text(p.max_date),
        "orbit": {"q": fitted.q, "e": fitted.e, "peri": fitted.peri, "node": fitted.node,
                  "incl": fitted.incl},
    }


def _outcome_dict(outcome, seen=None, letter=None):
    stop = outcome.stop
    d = {
        "applicable": outcome.applicable,
        "prediction": None if outcome.prediction is None else _shower_dict(outcome.prediction),
        "stop": None if stop is None else {"message": stop.message, "value": stop.value},
    }
    if seen is not None:  # a prediction for a site
        visibility = seen.get(letter)
        d["visibility"] = None if visibility is None else _sky.visibility_to_dict(visibility)
    return d


def _approach_dict(a):
    return {
        "t_jd": a.t_jd,
        "date": _date_text(a.date),
        "min_dist": a.min_dist,
        "dist": a.dist,
        "dt": a.dt,
        "true_anomaly": a.true_anomaly,
    }


def _arc_dict(arc, seen=None):
    best = arc.best
    return {
        "methods": {letter: _outcome_dict(outcome, seen, letter)
                    for letter, outcome in arc.methods.items()},
        "best": None if best is None else {"method": best.method, "name": best.name, "d": best.d},
        "approach": None if arc.approach is None else _approach_dict(arc.approach),
    }


def prediction_to_dict(prediction):
    """The prediction as nested dictionaries of plain values, None where the
    object holds None. The keys of the values are those of the command line's
    JSON (alpha, delta, vg, vh, solar_longitude, max_jd, max_date, d; t_jd,
    date, min_dist, dist, dt, true_anomaly; tp, perihelion_date), the dates
    written as its text. A
    prediction for a site (predict(..., site=...)) has the site, and each
    method that made a prediction its "visibility": the sky at the maximum
    and the dark period nearest it, with the keys of the records' site
    fields."""
    seen = getattr(prediction, "visibility", None)
    site = getattr(prediction, "site", None)
    d = {
        "orbit": orbit_to_dict(prediction.orbit),
        "year": prediction.year,
        "far_from_epoch": prediction.far_from_epoch,
        "pre_perihelion": _arc_dict(prediction.pre_perihelion, seen and seen["pre"]),
        "post_perihelion": _arc_dict(prediction.post_perihelion, seen and seen["post"]),
        "no_method_applies": prediction.no_method_applies,
    }
    if site is not None:
        d["site"] = {"lat": site.lat, "lon": site.lon, "height": site.height}
    return d


def _orbit_repr(o):
    epoch = "" if o.epoch_jd is None else f", epoch_jd={o.epoch_jd!r}"
    return (f"shower.ParentOrbit(q={o.q!r}, e={o.e!r}, peri={o.peri!r}, node={o.node!r}, "
            f"incl={o.incl!r}, perihelion={o.tp!r}{epoch})")


def _date_repr(d):
    return f"shower.CalendarDate({d.year!r}, {d.month!r}, {d.day!r})"


def _shower_line(p):
    return (f"alpha {p.right_ascension:6.2f}  delta {p.declination:+6.2f}  "
            f"Vg {p.geocentric_speed:6.2f}  Vh {p.heliocentric_speed:6.2f}  "
            f"L {p.solar_longitude:6.2f}  max {_date_text(p.date_of_maximum)}  D {p.d:.3f}")


def _shower_repr(p):
    return f"<shower.ShowerPrediction {_shower_line(p)}>"


def _outcome_text(outcome):
    if outcome.prediction is not None:
        return _shower_line(outcome.prediction)
    if outcome.stop is not None:
        return f"stopped: {outcome.stop.message}"
    return "not applicable"


def _approach_text(a):
    if a is None:
        return "no approach to the Earth's orbit"
    dt = ("beyond the asymptote" if a.days_since_nearest_point is None
          else f"dt {a.days_since_nearest_point:.1f} days")
    return (f"min. dist. {a.min_distance:.4f} AU, dist. {a.body_distance:.3f} AU, {dt}, "
            f"true anomaly {a.true_anomaly:.1f}")


def _arc_lines(arc, name):
    best = arc.best
    head = (f"{ARC_NAMES[name]} arc: "
            + ("no method applies" if best is None else f"best {best.method} (D {best.d:.3f})")
            + "; " + _approach_text(arc.approach))
    return [head] + [f"  {letter}  {_outcome_text(o)}" for letter, o in arc.methods.items()]


def _arc_repr(arc):
    best = arc.best
    text = "no method applies" if best is None else f"best {best.method} (D {best.d:.3f})"
    return f"<shower.ArcPrediction {text}; {_approach_text(arc.approach)}>"


def _prediction_repr(p):
    lines = [f"<shower.Prediction for {p.year} of {_orbit_repr(p.orbit)}"]
    for name in ARCS:
        lines += ["  " + line for line in _arc_lines(p.arc(name), name)]
    return "\n".join(lines) + ">"


def _outcome_repr(o):
    return f"<shower.MethodOutcome {_outcome_text(o)}>"


def _approach_repr(a):
    return f"<shower.ArcApproach {_approach_text(a)}>"


def _entry_repr(e):
    line = f", line={e.line!r}" if e.line else ""
    return f"shower.CatalogueEntry({e.name!r}, {_orbit_repr(e.orbit)}{line})"


def _problem_repr(p):
    kind = "cannot be read" if p.unreadable else "skipped"
    return f"<shower.CatalogueProblem {p.file}:{p.line}: {kind}: {p.reason}>"


def _catalogue_repr(c):
    names = [e.name for e in c.entries[:3]]
    more = ", ..." if len(c.entries) > 3 else ""
    return (f"<shower.Catalogue {c.format_name}: {len(c.entries)} entries "
            f"({', '.join(names)}{more}), {len(c.problems)} line(s) not taken>")


def catalogue_to_frame(catalogue):
    """The entries as a pandas DataFrame, one row an entry in the
    catalogue's order: name, line, the elements q [AU], e, peri, node, incl
    [degrees, J2000.0], tp (the perihelion time as a Julian date, TT) and
    epoch_jd (the epoch of the elements, a Julian date, TT; NaN when
    unknown), the numbers as float64 to the last bit."""
    import pandas as pd

    entries = catalogue.entries
    frame = pd.DataFrame({
        "name": pd.Series([e.name for e in entries], dtype=object),
        "line": pd.Series([e.line for e in entries], dtype="int64"),
        **{key: pd.Series([getattr(e.orbit, key) for e in entries], dtype="float64")
           for key in ("q", "e", "peri", "node", "incl", "tp")},
        "epoch_jd": pd.Series([math.nan if e.orbit.epoch_jd is None else e.orbit.epoch_jd for e in entries],
                              dtype="float64"),
    })
    return frame


# The Julian day number of 0001-01-01 of the proleptic Gregorian calendar,
# Python's day 1 (datetime.date.fromordinal(1)): its noon is JD 1721426.0.
_ORDINAL_JDN = 1721425


def date_to_datetime(date):
    """The date as a naive datetime.datetime of the proleptic Gregorian
    calendar, in the time scale of the date: TT for the dates of this package
    (perihelion passages, maxima); TT runs about 69 s ahead of UTC in 2026.
    A date of the Julian calendar (before 1582 October 15) becomes the same
    day of the Gregorian calendar (1582 October 4 is October 14); the day's
    fraction is rounded to the microsecond. ValueError for a date outside
    datetime's years 1 to 9999."""
    import datetime

    whole = math.floor(date.day)
    # The day's number from the library's calendar, through its noon (an
    # integer Julian date, which the round trip through centuries keeps to
    # far better than half a day).
    noon = _core.CalendarDate(date.year, date.month, whole + 0.5)
    jdn = round(_core.julian_date_from_centuries(_core.centuries_from_date(noon)))
    ordinal = jdn - _ORDINAL_JDN
    if not 1 <= ordinal <= datetime.date.max.toordinal():
        raise ValueError(f"{_date_repr(date)} lies outside the years 1 to 9999 that datetime holds")
    day = datetime.date.fromordinal(ordinal)
    return (datetime.datetime.combine(day, datetime.time())
            + datetime.timedelta(days=date.day - whole))


def _site_repr(s):
    return f"shower.Site({s.lat!r}, {s.lon!r}, height={s.height!r})"


def _sky_repr(a):
    return (f"<shower.SkyAt {_core.format_utc(a.jd_tt, 0)}: radiant alt {a.radiant_alt:.1f} az "
            f"{a.radiant_az:.1f}, Sun alt {a.sun_alt:.1f}, Moon alt {a.moon_alt:.1f} "
            f"({a.moon_illum * 100:.0f}% lit, {a.moon_sep:.0f}° from the radiant)>")


def _visibility_repr(v):
    return f"<shower.Visibility from {_site_repr(v.site)}: {_sky.visibility_text(v)}>"


def install():
    """Gives the classes of shower._core their text forms, to_dict() and the
    package's name."""
    reprs = {
        _core.ParentOrbit: _orbit_repr,
        _core.CalendarDate: _date_repr,
        _core.Prediction: _prediction_repr,
        _core.ArcPrediction: _arc_repr,
        _core.MethodOutcome: _outcome_repr,
        _core.ShowerPrediction: _shower_repr,
        _core.ArcApproach: _approach_repr,
        _core.FittedOrbit: lambda f: (f"<shower.FittedOrbit q={f.q:.4f} e={f.e:.4f} "
                                      f"peri={f.peri:.2f} node={f.node:.2f} incl={f.incl:.2f}>"),
        _core.BestMethod: lambda b: f"<shower.BestMethod {b.method} (D {b.d:.3f})>",
        _core.ConsistencyStop: lambda s: f"<shower.ConsistencyStop {s.message}>",
        _core.CatalogueEntry: _entry_repr,
        _core.CatalogueProblem: _problem_repr,
        _core.Catalogue: _catalogue_repr,
        _core.Site: _site_repr,
        _core.SkyAt: _sky_repr,
        _core.Visibility: _visibility_repr,
    }
    for cls, text in reprs.items():
        cls.__repr__ = text
        cls.__module__ = "shower"
    _core.Prediction.to_dict = prediction_to_dict
    _core.ParentOrbit.to_dict = orbit_to_dict
    _core.Catalogue.to_frame = catalogue_to_frame
    _core.CalendarDate.to_datetime = date_to_datetime
    _core.InputError.__module__ = "shower"
    _core.SiteError.__module__ = "shower"
    _core.Visibility.to_dict = _sky.visibility_to_dict
    # Set by shower.predict on each prediction; None for one without a site.
    _core.Prediction.site = None
    _core.Prediction.visibility = None
    _core.Visibility.text = property(_sky.visibility_text,
                                     doc="what the site sees of the maximum, in words")
    _core.ShowerPrediction.max_utc = property(
        lambda p: _sky.utc_datetime(p.max_jd),
        doc="time of the maximum in UTC, an aware datetime (None outside the years 1 to 9999)")
    _core.ShowerPrediction.max_utc_text = property(
        lambda p: _core.format_utc(p.max_jd, 0),
        doc="time of the maximum in UTC as the records write it, 2026-08-12T10:33:12Z")
