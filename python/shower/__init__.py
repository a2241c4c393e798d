"""shower: meteor showers predicted from the orbits of their parent bodies.

    import shower
    orbit = shower.ParentOrbit(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
                               perihelion=(1992, 12, 11.99978))   # 109P/Swift-Tuttle
    prediction = shower.predict(orbit, 2026)
    prediction.post_perihelion.best          # <shower.BestMethod P (D 0.000)>
    prediction.post_perihelion["P"].prediction.right_ascension

For each of six methods (Q, B, W, A, H, P) and each arc of the parent's orbit
(pre- and post-perihelion), predict() fits a stream orbit that meets the
Earth's orbit during the year and gives the radiant (equinox 2000.0), the
speeds, the solar longitude and date of the maximum, the fitted orbit and its
D-discriminant; also the best method of each arc and the arc's approach to the
Earth's orbit. Where a method does not apply, its prediction is None.

read_catalogue() reads orbit catalogues (JPL's comet list, the Minor Planet
Center's one-line comet elements, CSV with named columns); scan() predicts for
many orbits and years on all cores and returns a pandas DataFrame with the
columns of the command line's `shower scan`. clones() draws clones of an
uncertain orbit and summarises their predictions. shower.plot draws the
results, shower.dask runs scans on a Dask cluster.
"""

import math as _math
import operator as _operator
import os as _os
import warnings as _warnings

from . import _clones, _core, _match, _result, _sky
from ._core import (
    METHODS,
    ArcApproach,
    ArcPrediction,
    BestMethod,
    CalendarDate,
    Catalogue,
    CatalogueEntry,
    CatalogueProblem,
    ConsistencyStop,
    FittedOrbit,
    InputError,
    MethodOutcome,
    ParentOrbit,
    Prediction,
    ShowerList,
    ShowerMatch,
    ShowerPrediction,
    far_from_epoch,
    Site,
    SiteError,
    SkyAt,
    Visibility,
    method_name,
)
from ._clones import Clones
from ._sky import DARKNESS, SITE_COLUMNS, format_utc, sky_at, tt_minus_utc, utc_datetime, visibility

__version__ = _core.version

__all__ = [
    "COLUMNS", "MAX_SCAN_JOBS", "METHODS", "ArcApproach", "ArcPrediction", "BestMethod", "CalendarDate",
    "Catalogue", "CatalogueEntry", "CatalogueProblem", "ConsistencyStop", "FittedOrbit",
    "InputError", "MethodOutcome", "ParentOrbit", "Prediction", "ShowerPrediction",
    "far_from_epoch", "method_name", "predict", "read_catalogue", "scan",
    "ShowerList", "ShowerMatch", "read_showers",
    "DARKNESS", "SITE_COLUMNS", "Site", "SiteError", "SkyAt", "Visibility", "format_utc", "sky_at",
    "tt_minus_utc", "utc_datetime", "visibility",
    "Clones", "clones",
]

_result.install()
_match.install()
_clones.install()


def __dir__():
    # The package's own names: not the modules it uses, nor its helpers.
    return sorted(set(__all__) | {"__version__", "__doc__"}
                  | {name for name in ("dask", "plot") if name in globals()})

# The most threads a scan takes, as the command line's --jobs.
MAX_SCAN_JOBS = _core.max_scan_jobs

# The columns of a scan, as the command line's CSV has them.
COLUMNS = tuple(_core.csv_header().strip().split(","))


def predict(orbit, year, site=None, darkness="nautical"):
    """The prediction for the parent orbit (a ParentOrbit, or a catalogue's
    CatalogueEntry, whose name the prediction then carries as .name) and the
    year of investigation (InputError for a year outside -9999 to 9999,
    TypeError for one that is not a number).

    site: a shower.Site or (lat, lon[, height]); with it the prediction's
    .visibility holds, by arc ("pre", "post") and method letter, what the
    site sees of every method's maximum (a shower.Visibility; the night's
    table is left out: shower.visibility() gives it), and to_dict() has it
    under each method's "visibility". darkness: "nautical" (the Sun below
    -12 degrees) or "astronomical" (-18 degrees).
    """
    if site is not None:
        site = _sky.site_of(site)
        _sky.darkness_of(darkness)
    prediction = _core.predict(orbit, year)
    prediction.site = site
    prediction.visibility = None
    if site is not None:
        prediction.visibility = {
            arc: {letter: _core.visibility(site, outcome.prediction, darkness, False)
                  for letter, outcome in prediction.arc(arc).methods.items()
                  if outcome.prediction is not None}
            for arc in _result.ARCS}
    return prediction


def clones(orbit, year, sigma=None, covariance=None, order=None, n=1000, seed=None, jobs=None):
    """Clones of an uncertain orbit: n orbits drawn from the multivariate
    normal distribution of the elements around the nominal orbit, each
    predicted for the year, as `shower predict --clones`. Returns a
    shower.Clones: .frame, a DataFrame of every clone's records (one row per
    clone, arc and method, a clone column first, as --clones-out);
    .summary(), the medians, 1-sigma and 2-sigma intervals, the radiants'
    ellipses and the shares as a dict; .summary_frame(); .prediction, the
    nominal orbit's.

    orbit: a ParentOrbit, or a CatalogueEntry (its name in the records; its
    catalogue's sigmas when neither sigma nor covariance is given). sigma:
    a dict of 1-sigma values by element (q [AU], e, peri, node, incl
    [degrees], tp [days]; also w, om and i), those left out zero; or
    covariance: a 6x6 matrix (nested sequences or an array) whose rows and
    columns follow order (default ("q", "e", "peri", "node", "incl", "tp");
    an orbit solution's is often ("e", "q", "tp", "node", "peri", "i")),
    symmetric and positive semi-definite (else ValueError with the reason).
    seed: 0 to 2**64 - 1 (None: the command line's default); clone k is the
    same orbit for any jobs (threads, 1 to MAX_SCAN_JOBS, None: all cores),
    so that the result is the same to the bit.
    """
    return _clones.clones(orbit, year, sigma, covariance, order, n, seed, jobs, _jobs)


def read_catalogue(source):
    """Reads a catalogue of orbits: JPL's comet list, the Minor Planet
    Center's one-line comet elements (CometEls), or CSV with a header line
    naming the columns name,q,e,peri,node,incl and either tp (Julian date) or
    peri_year,peri_month,peri_day. The format is recognised by the content;
    a file compressed with gzip (MPCORB.DAT.gz) is read as it is.

    source: a path, or an open file (text or binary). Returns a
    shower.Catalogue: a sequence of CatalogueEntry (name, orbit, line), with
    .problems, the lines not taken (unreadable, or outside the accepted
    ranges), and .format. Lines not taken are also reported in one warning.
    catalogue.find(name) gives the objects of a name (the whole name, a
    designation "109P", "C/1995 O1", "2003 EH1", a number "3200" or a name
    "Phaethon", in any case; failing any, the objects whose name holds it),
    and catalogue[name] the one object found: KeyError when there is none,
    ValueError, with the candidates, when there are several.
    Text taken from the file (names, reasons, the file's name) is str with
    any byte that is not UTF-8 as a surrogate escape, as Python names files
    ("Caf\\udce9" for the Latin-1 "Café"): name.encode("utf-8",
    "surrogateescape") gives the bytes back.
    """
    if hasattr(source, "read"):
        text = source.read()
        if isinstance(text, str):
            text = text.encode("utf-8", "surrogateescape")
        name = getattr(source, "name", "<stream>")
        catalogue = _core.read_catalogue_text(text, name if isinstance(name, (str, bytes))
                                              else str(name))
    else:
        path = _os.fspath(source)
        with open(path, "rb"):  # FileNotFoundError, PermissionError, ... as Python raises them
            pass
        catalogue = _core.read_catalogue_file(_os.fsencode(path))
    if catalogue.problems:
        first = catalogue.problems[0]
        _warnings.warn(f"{len(catalogue.problems)} line(s) of {first.file} not taken, the first: "
                      f"line {first.line}: {first.reason}", stacklevel=2)
    return catalogue


def _entries(orbits):
    """The objects to scan as a list of CatalogueEntry: from a Catalogue, a
    CatalogueEntry, a ParentOrbit, (name, orbit) pairs or a dict of orbits by
    name; an orbit without a name is named by its position, "0", "1", ..."""
    if isinstance(orbits, (ParentOrbit, CatalogueEntry)):
        orbits = [orbits]
    elif isinstance(orbits, Catalogue):
        return list(orbits.entries)
    elif isinstance(orbits, dict):
        orbits = list(orbits.items())
    entries = []
    for k, item in enumerate(orbits):
        if isinstance(item, CatalogueEntry):
            entries.append(item)
        elif isinstance(item, ParentOrbit):
            entries.append(CatalogueEntry(str(k), item))
        elif isinstance(item, tuple) and len(item) == 2 and isinstance(item[1], ParentOrbit):
            entries.append(CatalogueEntry(str(item[0]), item[1]))
        else:
            raise TypeError("orbits: a Catalogue, or an iterable of CatalogueEntry, ParentOrbit "
                            f"or (name, ParentOrbit) pairs; item {k} is {type(item).__name__}")
    return entries


def _year_range(years):
    """(first, last) of a year or of consecutive years in increasing order."""
    if isinstance(years, bool):
        raise TypeError("years: a year or consecutive years, not a truth value")
    if isinstance(years, int) or hasattr(years, "__index__"):
        year = int(years)
        return year, year
    years = [int(y) for y in years]
    if not years:
        raise ValueError("years: no year given")
    if years != list(range(years[0], years[0] + len(years))):
        raise ValueError("years: consecutive years in increasing order, e.g. range(2026, 2036)")
    return years[0], years[-1]


def _frame(columns, keep_object=False):
    import pandas as pd

    names = COLUMNS + (SITE_COLUMNS if "best_utc" in columns else ()) + (
        ("_object",) if keep_object else ())
    return pd.DataFrame({name: columns[name] for name in names}, columns=list(names))


def read_showers(path):
    """The IAU Meteor Data Center's list of showers read from a download
    (streamfulldata, fields separated by |), for match=... and showers=...;
    its lines not taken are reported in one warning."""
    return _match.shower_list(path)


def scan(orbits, years, jobs=None, all_methods=False, max_d=None, max_dist=None,
         progress=None, match=False, showers=None, only_unknown=False, max_dsh=0.25, max_sep=5.0,
         max_dlambda=10.0, max_dvg=0.1, site=None, darkness="nautical"):
    """Predicts for every object and year and returns the records of the
    command line's `shower scan` as a pandas DataFrame, in the same order
    (input order, then year, then arc, pre before post) with the same columns:

        name,year,arc,method,d,alpha,delta,vg,vh,solar_longitude,max_jd,
        max_date,q,e,peri,node,incl,min_dist,dist,dt,status,epoch_jd,max_utc

    (shower.COLUMNS) and, with a site, SITE_COLUMNS after them:

        radiant_alt,radiant_az,sun_alt,moon_alt,moon_illum,moon_sep,
        dark_start_utc,dark_end_utc,best_utc,best_alt

    name, arc, method, max_date, status and the times of UTC (max_utc,
    dark_start_utc, dark_end_utc, best_utc: ISO 8601 text,
    2026-08-12T10:33:12Z, for any year; pd.to_datetime() turns them into
    datetimes where pandas holds the years) are str ("" where the CSV field
    is empty: method when no method applies, max_date without a
    prediction);
    year is an integer; every other column is float64 with the CSV's values
    to the last bit, NaN where the CSV's field is empty.

    orbits: a Catalogue (read_catalogue), or an iterable of CatalogueEntry,
    ParentOrbit (named "0", "1", ... by position) or (name, ParentOrbit)
    pairs, or a dict of orbits by name. years: a year, or consecutive years
    (range(2026, 2036)). jobs: threads, a whole number from 1 to
    MAX_SCAN_JOBS (None: all cores); the result is the same for any number.
    all_methods: one record for every method of every arc (status
    "not-applicable" or "stopped: ..." where it made no prediction) instead
    of the best method of each arc. max_d: keep records whose D is at most
    this; max_dist: keep arcs whose minimum distance to the Earth's orbit is
    at most this [AU]; each a number from 0 up or None (NaN and negative
    numbers, -0.0 too, are refused with a ValueError). progress: called now and then with
    (objects done, total). The computation runs on C++ threads, without the
    interpreter's lock; Ctrl-C stops it. site: a shower.Site or (lat,
    lon[, height]), whose sky at each maximum the SITE_COLUMNS give (as `shower
    scan --site`); darkness: "nautical" (the Sun below -12 degrees) or
    "astronomical" (-18 degrees) for the dark period.

    match: each record's prediction matched against the list of showers
    (showers: None for the built-in list, a ShowerList or the path of a
    download), as the command line's --match, with the columns iau_no (a
    nullable integer), iau_code, iau_name, iau_status ("" without a match),
    match_dsh and match_sep (NaN where absent) after the others; only_unknown
    keeps the records whose prediction matches nothing; max_dsh, max_sep,
    max_dlambda and max_dvg are the thresholds of --max-dsh, --max-sep,
    --max-dlambda and --max-dvg.
    """
    if not match and (showers is not None or only_unknown):
        raise ValueError("showers and only_unknown are options of match=True")
    values = _match.limits(max_dsh, max_sep, max_dlambda, max_dvg)
    frame = _frame(_scan_columns(_entries(orbits), years, jobs, all_methods, max_d, max_dist,
                                 progress, site, darkness))
    return _match.match_frame(frame, showers, only_unknown, values) if match else frame


def _jobs(jobs):
    """The number of threads of a scan as the command line takes it: a whole
    number from 1 to MAX_SCAN_JOBS; 0 (all cores) for None."""
    if jobs is None:
        return 0
    if isinstance(jobs, bool) or not hasattr(jobs, "__index__"):
        raise TypeError(f"jobs: a whole number of threads, or None for all cores, "
                        f"not {type(jobs).__name__} {jobs!r}")
    n = _operator.index(jobs)
    if not 1 <= n <= MAX_SCAN_JOBS:
        raise ValueError(f"jobs: accepted is a whole number from 1 to {MAX_SCAN_JOBS}, "
                         f"or None for all cores; got {n}")
    return n


def _limit(name, value, unit):
    """A largest D or distance of a scan: None (no limit), or a number from 0
    up (+inf keeps everything); NaN and negative numbers, -0.0 among them,
    are refused as the command line refuses them."""
    if value is None:
        return None
    if isinstance(value, (bool, str, bytes)) or not hasattr(value, "__float__"):
        raise TypeError(f"{name}: a number{unit}, or None for no limit, "
                        f"not {type(value).__name__} {value!r}")
    v = float(value)
    if _math.isnan(v) or v < 0.0 or _math.copysign(1.0, v) < 0.0:
        raise ValueError(f"{name}: accepted is a number from 0 up{unit}, or None for no limit; "
                         f"got {v!r}")
    return v


def _scan_columns(entries, years, jobs, all_methods, max_d, max_dist, progress, site=None,
                  darkness="nautical"):
    first, last = _year_range(years)
    site = None if site is None else _sky.site_of(site)
    return _core.scan_columns(entries, first, last, _jobs(jobs), bool(all_methods),
                              _limit("max_d", max_d, ""), _limit("max_dist", max_dist, " [AU]"),
                              progress, site, _sky.darkness_of(darkness))
