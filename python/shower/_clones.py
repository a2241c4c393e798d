"""Clones of an uncertain orbit: shower.clones() and its result."""

import io
import json
import math

from . import _core

# The columns of the clones' records that are text; clone and year are
# integers, every other column float64 (NaN where the CSV field is empty).
_TEXT = ("name", "arc", "method", "max_date", "status", "max_utc")
_INTEGER = ("clone", "year")
# The quantities of a method's summary, in the command line's order.
QUANTITIES = ("alpha", "delta", "vg", "solar_longitude", "max_jd", "d")


def _records_frame(text):
    """The CSV of every clone's records (predict --clones-out's bytes) as a
    DataFrame: each number the double its shortest text reads as, to the
    last bit (Python's float() rounds correctly)."""
    import csv

    import pandas as pd

    rows = list(csv.reader(io.StringIO(text, newline="")))
    header, rows = rows[0], rows[1:]
    columns = {}
    for k, name in enumerate(header):
        values = [r[k] for r in rows]
        if name in _TEXT:
            columns[name] = pd.Series(values, dtype=object)
        elif name in _INTEGER:
            columns[name] = pd.Series([int(v) for v in values], dtype="int64")
        else:
            columns[name] = pd.Series([float(v) if v else math.nan for v in values], dtype="float64")
    return pd.DataFrame(columns, columns=header)


def _summary_dict(text):
    """The library's summary (its JSON) with each arc's methods by letter."""
    s = json.loads(text)
    for arc in ("pre", "post"):
        s[arc]["methods"] = dict(zip(_core.METHODS, s[arc]["methods"]))
    return s


class Clones:
    """The clones of an uncertain orbit for one year (shower.clones()).

    .frame: a pandas DataFrame of every clone's records, one row per clone,
    arc and method, with the columns of `shower predict --clones-out`: clone
    (its index, from 0; a dropped clone has no rows), then shower.COLUMNS.
    .prediction: the nominal orbit's Prediction. .summary(): the clones'
    summary as a dict; .summary_frame(): the same spreads as a DataFrame.
    len() is the number of clones kept.
    """

    def __init__(self, prediction, summary_json, records_csv):
        self.prediction = prediction
        self._summary = _summary_dict(summary_json)
        self.frame = _records_frame(records_csv)

    def __len__(self):
        return self._summary["counts"]["kept"]

    def __repr__(self):
        c = self._summary["counts"]
        return (f"<shower.Clones {c['kept']} of {c['drawn']} clones kept (seed {c['seed']}), "
                f"year {self._summary['year']}>")

    def summary(self):
        """The summary, as the command line's JSON gives it, as a dict:

            {"year": 2026, "counts": {"seed": "20260812", "drawn", "dropped", "kept"},
             "pre": {"arc": {"with_approach", "within_001_share",
                             "within_005_share", "min_dist": {...}},
                     "methods": {"Q": {...}, ..., "P": {...}}},
             "post": {...}}

        Each method: applies, applies_share, best, best_share, the
        quantities alpha, delta, vg, solar_longitude, max_jd (TT), d, each
        {"nominal", "median", "sigma1": [low, high], "sigma2": [low, high],
        "sd"} (None where absent), max_utc (the same times as UTC text) and
        ellipse ({"alpha", "delta", "major", "minor", "position_angle",
        "r1"} in degrees, or None). A fresh copy each time."""
        return json.loads(json.dumps(self._summary))

    def summary_frame(self):
        """The spreads as a DataFrame, one row per arc, method and quantity:
        arc, method, quantity, nominal, median, sigma1_low, sigma1_high,
        sigma2_low, sigma2_high, sd, applies_share, best_share."""
        import pandas as pd

        rows = []
        for arc in ("pre", "post"):
            for letter, m in self._summary[arc]["methods"].items():
                for q in QUANTITIES:
                    x = m[q]
                    s1, s2 = x["sigma1"] or [None, None], x["sigma2"] or [None, None]
                    rows.append({"arc": arc, "method": letter, "quantity": q, "nominal": x["nominal"],
                                 "median": x["median"], "sigma1_low": s1[0], "sigma1_high": s1[1],
                                 "sigma2_low": s2[0], "sigma2_high": s2[1], "sd": x["sd"],
                                 "applies_share": m["applies_share"], "best_share": m["best_share"]})
        frame = pd.DataFrame(rows)
        numbers = [c for c in frame.columns if c not in ("arc", "method", "quantity")]
        frame[numbers] = frame[numbers].astype("float64")
        return frame

    def ellipses(self):
        """The 1-sigma ellipses of the radiants by (arc, method letter), for
        the methods that apply to two clones or more."""
        return {(arc, letter): m["ellipse"] for arc in ("pre", "post")
                for letter, m in self._summary[arc]["methods"].items() if m["ellipse"] is not None}


def install():
    """CatalogueEntry.uncertainty: the 1-sigma values of the entry's
    elements by name (q, e, peri, node, incl, tp) from its catalogue's sigma
    columns, or None."""
    _core.CatalogueEntry.uncertainty = property(
        _core.entry_sigmas, doc="the 1-sigma values of the elements by name (q [AU], e, peri, node, incl "
                                "[degrees], tp [days]) from the catalogue's sigma columns, or None")


def _number_of_clones(n):
    if isinstance(n, bool) or not hasattr(n, "__index__"):
        raise TypeError(f"n: a whole number of clones, not {type(n).__name__} {n!r}")
    n = int(n)
    if not 1 <= n <= _core.max_clones:
        raise ValueError(f"n: from 1 to {_core.max_clones} clones; got {n}")
    return n


def _seed(seed):
    if seed is None:
        return _core.default_clone_seed
    if isinstance(seed, bool) or not hasattr(seed, "__index__"):
        raise TypeError(f"seed: a whole number, not {type(seed).__name__} {seed!r}")
    seed = int(seed)
    if not 0 <= seed < 2 ** 64:
        raise ValueError(f"seed: from 0 to 2**64 - 1; got {seed}")
    return seed


def _covariance(covariance):
    rows = [[float(x) for x in row] for row in covariance]
    if len(rows) != 6 or any(len(r) != 6 for r in rows):
        raise ValueError("covariance: a 6x6 matrix")
    return rows


def clones(orbit, year, sigma, covariance, order, n, seed, jobs, jobs_of):
    from . import CatalogueEntry

    name = ""
    if isinstance(orbit, CatalogueEntry):
        name = orbit.name
        if sigma is None and covariance is None:
            sigma = _core.entry_sigmas(orbit)
            if sigma is None:
                raise ValueError(f"{name}: its catalogue gives no sigmas; give sigma= or covariance=")
        orbit = orbit.orbit
    if sigma is not None:
        sigma = {str(k): float(v) for k, v in dict(sigma).items()}
    if covariance is not None:
        covariance = _covariance(covariance)
        order = None if order is None else [str(x) for x in order]
    elif order is not None:
        raise ValueError("order is the order of covariance=")
    if isinstance(year, bool) or not hasattr(year, "__index__"):
        raise TypeError(f"year: a whole number, not {type(year).__name__} {year!r}")
    return Clones(*_core.clones(orbit, int(year), sigma, covariance, order, _number_of_clones(n), _seed(seed),
                                jobs_of(jobs), name))
