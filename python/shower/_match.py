"""Which known shower a prediction looks like: the matching against the IAU
Meteor Data Center's list of showers, for predictions and for scans."""

import math
import os
import warnings

from . import _core

# The thresholds of a match, as the command line's defaults (--max-dsh,
# --max-sep, --max-dlambda, --max-dvg): this program's choice, see the README.
DEFAULTS = dict(max_dsh=0.25, max_sep=5.0, max_dlambda=10.0, max_dvg=0.1)

# The columns a scan with match=True adds after the others.
MATCH_COLUMNS = ("iau_no", "iau_code", "iau_name", "iau_status", "match_dsh", "match_sep")


def shower_list(showers):
    """The list to match against: None for the built-in one, a ShowerList,
    or the path of a download of the list (its bad lines reported in one
    warning)."""
    if showers is None:
        return _core.builtin_shower_list()
    if isinstance(showers, _core.ShowerList):
        return showers
    if isinstance(showers, (str, bytes, os.PathLike)):
        listed = _core.read_shower_list_file(os.fsencode(showers))
        # A list of nothing would call every prediction a new shower.
        if len(listed) == 0:
            why = (f"; line {listed.problems[0].line}: {listed.problems[0].reason}" if listed.problems else "")
            raise ValueError(f"showers: no solution read from {os.fsdecode(showers)} (read is the list's form of "
                             f"26 fields separated by '|', one solution a line){why}")
        if listed.problems:
            first = listed.problems[0]
            warnings.warn(f"{len(listed.problems)} line(s) of {first.file} not taken, the first: "
                          f"line {first.line}: {first.reason}", stacklevel=3)
        return listed
    raise TypeError(f"showers: None (the built-in list), a ShowerList or a path, not {type(showers).__name__}")


def limits(max_dsh, max_sep, max_dlambda, max_dvg):
    """The thresholds, each a number from 0 up (NaN, negative numbers and
    what is not a number are refused as the command line refuses them)."""
    out = []
    for name, value in (("max_dsh", max_dsh), ("max_sep", max_sep), ("max_dlambda", max_dlambda),
                        ("max_dvg", max_dvg)):
        if isinstance(value, (bool, str, bytes)) or not hasattr(value, "__float__"):
            raise TypeError(f"{name}: a number, not {type(value).__name__} {value!r}")
        v = float(value)
        if math.isnan(v) or v < 0.0:
            raise ValueError(f"{name}: accepted is a number from 0 up; got {v!r}")
        out.append(v)
    return out


def _count(count):
    if isinstance(count, bool) or not hasattr(count, "__index__") or not 1 <= int(count) <= 100:
        raise ValueError(f"count: a whole number from 1 to 100, not {count!r}")
    return int(count)


def shower_prediction_match(self, showers=None, count=1, max_dsh=0.25, max_sep=5.0, max_dlambda=10.0,
                            max_dvg=0.1):
    """The solutions of the list of showers (None: the built-in one, or a
    ShowerList, or the path of a download) that this prediction matches, the
    best first, at most count: a list of ShowerMatch, empty when none does."""
    return _core.match_showers(self, shower_list(showers), *limits(max_dsh, max_sep, max_dlambda, max_dvg),
                               _count(count))


def prediction_match(self, showers=None, count=1, max_dsh=0.25, max_sep=5.0, max_dlambda=10.0, max_dvg=0.1):
    """The known showers each arc's best method looks like: a dictionary
    {"pre_perihelion": [...], "post_perihelion": [...]} of lists of
    ShowerMatch, the best first (at most count; empty when none matches or
    no method applies). showers: None for the built-in list, a ShowerList or
    the path of a download; the thresholds as the command line's."""
    listed = shower_list(showers)
    values = limits(max_dsh, max_sep, max_dlambda, max_dvg)
    n = _count(count)
    out = {}
    for key, arc in (("pre_perihelion", self.pre_perihelion), ("post_perihelion", self.post_perihelion)):
        out[key] = (_core.match_showers(arc[arc.best.method].prediction, listed, *values, n)
                    if arc.best is not None else [])
    return out


def match_frame(frame, showers, only_unknown, values):
    """The frame of a scan with the match columns after the others (iau_no a
    nullable integer, the texts "" and the numbers NaN without a match); with
    only_unknown only the rows with a prediction and no match."""
    import pandas as pd

    c = {k: frame[k].to_numpy(dtype="float64") for k in
         ("solar_longitude", "alpha", "delta", "vg", "q", "e", "peri", "node", "incl")}
    m = _core.match_columns(shower_list(showers), c["solar_longitude"], c["alpha"], c["delta"], c["vg"], c["q"],
                            c["e"], c["peri"], c["node"], c["incl"], *values)
    frame = frame.copy()
    no = m["iau_no"]
    frame["iau_no"] = pd.array([None if x < 0 else int(x) for x in no], dtype="Int64")
    for k in MATCH_COLUMNS[1:]:
        frame[k] = m[k]
    if only_unknown:
        keep = (no < 0) & ~pd.isna(frame["q"]).to_numpy()
        frame = frame[keep].reset_index(drop=True)
    return frame


def install():
    """Gives predictions their match()."""
    _core.Prediction.match = prediction_match
    _core.ShowerPrediction.match = shower_prediction_match
