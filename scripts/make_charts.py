#!/usr/bin/env python3
"""Draws the charts of the README: the predicted radiants and the orbits of
the Perseids' parent, comet 109P/Swift-Tuttle, for 2026, and the night around
its maximum seen from a site in central Europe.

    PYTHONPATH=build/python /usr/bin/python3 scripts/make_charts.py [OUTPUT_DIR]

OUTPUT_DIR defaults to docs/ beside this script's directory.
"""
import os
import sys

import matplotlib

matplotlib.use("Agg")

import shower  # noqa: E402
import shower.plot  # noqa: E402

# 109P/Swift-Tuttle (JPL's comet list), the observed Perseid radiant
# (alpha, delta, equinox 2000.0 [degrees]) as in examples/showers.csv.
SWIFT_TUTTLE = shower.ParentOrbit(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
                                  perihelion=(1992, 12, 11.99978))
PERSEIDS_OBSERVED = (48.2, 58.1)
NAME = "109P/Swift-Tuttle"
YEAR = 2026
# The site of the README's "Seeing the shower": 48.2 N, 16.4 E, 200 m.
SITE = shower.Site(48.2, 16.4, 200.0)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "docs")
    os.makedirs(out, exist_ok=True)
    prediction = shower.predict(SWIFT_TUTTLE, YEAR)
    charts = {
        "perseids-radiants.png": shower.plot.radiants(prediction, observed=PERSEIDS_OBSERVED,
                                                      name=NAME),
        "perseids-orbits.png": shower.plot.orbits(prediction, name=NAME),
        "perseids-visibility.png": shower.plot.visibility(prediction, SITE, name=NAME),
    }
    for name, figure in charts.items():
        path = os.path.join(out, name)
        # Fixed metadata, so that the same drawing gives the same bytes.
        figure.savefig(path, dpi=110, metadata={"Software": None})
        print(path)


if __name__ == "__main__":
    main()
