#!/usr/bin/env python3
"""Draws the charts of the README: the predicted radiants and the orbits of
the Perseids' parent, comet 109P/Swift-Tuttle, for 2026, and the night around
its maximum seen from a site in central Europe; and the clones of a newly
found near-Earth asteroid-like orbit with large sigmas on the sky.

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


# A near-Earth asteroid-like orbit of a few weeks' arc: large illustrative
# sigmas (AU, degrees, days), as the README's example of clones.
NEA = shower.ParentOrbit(0.98, 0.55, 240.0, 80.0, 8.0, perihelion=2461100.5)
NEA_SIGMA = dict(q=0.01, e=0.02, peri=2.0, node=0.5, incl=0.5, tp=3.0)


def clones_chart():
    """The NEA-like orbit's clones on the sky, around the clouds of the
    methods that apply to them."""
    c = shower.clones(NEA, YEAR, sigma=NEA_SIGMA, n=1000)
    figure = shower.plot.radiants(c.prediction, clones=c, name="an NEA-like orbit with large sigmas")
    ax = figure.axes[0]
    # Every cloud but that of method W after perihelion (about 343, -46).
    ax.set_xlim(275.0, 150.0)
    ax.set_ylim(-65.0, 35.0)
    ax.set_xticks(range(150, 276, 15))
    ax.set_yticks(range(-60, 31, 15))
    return figure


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
        "nea-clones-radiants.png": clones_chart(),
    }
    for name, figure in charts.items():
        path = os.path.join(out, name)
        # Fixed metadata, so that the same drawing gives the same bytes.
        figure.savefig(path, dpi=110, metadata={"Software": None})
        print(path)


if __name__ == "__main__":
    main()
