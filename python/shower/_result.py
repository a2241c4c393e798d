"""Text forms and dictionaries of the result classes of shower._core."""

from . import _core

ARCS = ("pre", "post")
ARC_NAMES = {"pre": "pre-perihelion", "post": "post-perihelion"}


def _date_text(date):
    # As the records of a scan write it: the day rounded to hundredths, a day
    # that rounds up past its month's end being the first of the next month.
    return _core.format_max_date(date)


def orbit_to_dict(orbit):
    """The parent orbit as a dictionary: the elements, the perihelion time
    [Julian centuries from J2000.0] and its Julian date."""
    return {
        "q": orbit.q,
        "e": orbit.e,
        "peri": orbit.peri,
        "node": orbit.node,
        "incl": orbit.incl,
        "perihelion_time": orbit.perihelion_time,
        "perihelion_jd": orbit.perihelion_jd,
    }


def _date_dict(date):
    return {"year": date.year, "month": date.month, "day": date.day}


def _shower_dict(p):
    fitted = p.orbit
    return {
        "solar_longitude": p.solar_longitude,
        "right_ascension": p.right_ascension,
        "declination": p.declination,
        "geocentric_speed": p.geocentric_speed,
        "heliocentric_speed": p.heliocentric_speed,
        "time_of_maximum": p.time_of_maximum,
        "julian_date_of_maximum": p.julian_date_of_maximum,
        "date_of_maximum": _date_dict(p.date_of_maximum),
        "orbit": {"q": fitted.q, "e": fitted.e, "peri": fitted.peri, "node": fitted.node,
                  "incl": fitted.incl},
        "d": p.d,
    }


def _outcome_dict(outcome):
    stop = outcome.stop
    return {
        "applicable": outcome.applicable,
        "prediction": None if outcome.prediction is None else _shower_dict(outcome.prediction),
        "stop": None if stop is None else {"message": stop.message, "value": stop.value},
    }


def _approach_dict(a):
    return {
        "time": a.time,
        "julian_date": a.julian_date,
        "min_distance": a.min_distance,
        "body_distance": a.body_distance,
        "days_since_nearest_point": a.days_since_nearest_point,
        "true_anomaly": a.true_anomaly,
    }


def _arc_dict(arc):
    best = arc.best
    return {
        "methods": {letter: _outcome_dict(outcome) for letter, outcome in arc.methods.items()},
        "best": None if best is None else {"method": best.method, "d": best.d},
        "approach": None if arc.approach is None else _approach_dict(arc.approach),
    }


def prediction_to_dict(prediction):
    """The prediction as nested dictionaries of plain values, with the names of
    the attributes; None where the object holds None."""
    return {
        "orbit": orbit_to_dict(prediction.orbit),
        "year": prediction.year,
        "pre_perihelion": _arc_dict(prediction.pre_perihelion),
        "post_perihelion": _arc_dict(prediction.post_perihelion),
        "no_method_applies": prediction.no_method_applies,
    }


def _orbit_repr(o):
    return (f"shower.ParentOrbit(q={o.q!r}, e={o.e!r}, peri={o.peri!r}, node={o.node!r}, "
            f"incl={o.incl!r}, perihelion={o.perihelion_jd!r})")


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
    }
    for cls, text in reprs.items():
        cls.__repr__ = text
        cls.__module__ = "shower"
    _core.Prediction.to_dict = prediction_to_dict
    _core.ParentOrbit.to_dict = orbit_to_dict
    _core.InputError.__module__ = "shower"
