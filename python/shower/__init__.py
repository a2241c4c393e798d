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
columns of the command line's `shower scan`. shower.plot draws the results,
shower.dask runs scans on a Dask cluster.
"""

from . import _core, _result
from ._core import (
    METHODS,
    ArcApproach,
    ArcPrediction,
    BestMethod,
    CalendarDate,
    ConsistencyStop,
    FittedOrbit,
    InputError,
    MethodOutcome,
    ParentOrbit,
    Prediction,
    ShowerPrediction,
    method_name,
    predict,
)

__version__ = _core.version

__all__ = [
    "METHODS", "ArcApproach", "ArcPrediction", "BestMethod", "CalendarDate", "ConsistencyStop",
    "FittedOrbit", "InputError", "MethodOutcome", "ParentOrbit", "Prediction", "ShowerPrediction",
    "method_name", "predict",
]

_result.install()
