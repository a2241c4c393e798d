"""The charts: each has the points, labels and limits it should."""

import math

import matplotlib.pyplot as plt
import numpy as np
from matplotlib.text import Text
import pytest

import shower
import shower.plot
from conftest import NO_METHOD, PERSEIDS_OBSERVED, STOPPED, SWIFT_TUTTLE


@pytest.fixture(scope="module")
def perseids():
    return shower.predict(shower.ParentOrbit(**SWIFT_TUTTLE), 2026)


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


def by_gid(ax, gid):
    return [a for a in ax.get_children() if a.get_gid() == gid]


def offsets(artists):
    return np.concatenate([a.get_offsets() for a in artists]) if artists else np.empty((0, 2))


def radiant(prediction, arc, letter):
    p = prediction.arc(arc)[letter].prediction
    return p.right_ascension, p.declination


@pytest.mark.parametrize("orbit", [SWIFT_TUTTLE, STOPPED], ids=["Swift-Tuttle", "stopped"])
def test_radiants_chart_has_every_applicable_method_of_both_arcs(orbit):
    prediction = shower.predict(shower.ParentOrbit(**orbit), 2026)
    fig = shower.plot.radiants(prediction)
    ax = fig.axes[0]
    for arc in ("pre", "post"):
        methods = prediction.arc(arc).methods
        applicable = [m for m, o in methods.items() if o.applicable]
        points = offsets(by_gid(ax, f"radiants-{arc}"))
        assert points.tolist() == [list(radiant(prediction, arc, m)) for m in applicable]
        # The colours are the D-discriminants of the same methods.
        (scatter,) = by_gid(ax, f"radiants-{arc}")
        assert scatter.get_array().tolist() == [methods[m].prediction.d for m in applicable]
        assert scatter.get_clim() == (0.0, shower.plot.D_LIMIT)
        best = prediction.arc(arc).best
        assert offsets(by_gid(ax, f"best-{arc}")).tolist() == [
            list(radiant(prediction, arc, best.method))]
        # The labels name every plotted method once, with the arc's sign.
        letters = "".join(t.get_text().strip("-+") for t in by_gid(ax, f"label-{arc}"))
        assert sorted(letters) == sorted(applicable)
        assert all(t.get_text().startswith("-") == (arc == "pre")
                   for t in by_gid(ax, f"label-{arc}"))
    assert ax.get_xlim() == (360.0, 0.0) and ax.get_ylim() == (-90.0, 90.0)
    assert "right ascension" in ax.get_xlabel() and "declination" in ax.get_ylabel()
    assert fig.axes[-1].get_ylabel() == "D-discriminant"
    assert not by_gid(ax, "observed") and not by_gid(ax, "zoom")


def test_radiants_chart_of_the_perseids_with_the_observed_radiant(perseids):
    fig = shower.plot.radiants(perseids, observed=PERSEIDS_OBSERVED)
    ax = fig.axes[0]
    assert offsets(by_gid(ax, "observed")).tolist() == [list(PERSEIDS_OBSERVED)]
    # Four methods of the pre-perihelion arc apply (-Q, -B, -W, -H), five of
    # the post-perihelion arc; the five lie within 0.1 degrees of each other
    # and share one label.
    assert len(offsets(by_gid(ax, "radiants-pre"))) == 4
    assert len(offsets(by_gid(ax, "radiants-post"))) == 5
    assert sorted(t.get_text() for t in by_gid(ax, "label-post")) == ["QBWHP+"]
    assert sorted(t.get_text() for t in by_gid(ax, "label-pre")) == ["-B", "-H", "-Q", "-W"]
    legend = [t.get_text() for t in ax.get_legend().get_texts()]
    assert "best, pre-perihelion: B (D 0.753)" in legend
    assert "best, post-perihelion: P (D 0.000)" in legend
    assert "observed (α 48.2°, δ +58.1°)" in legend
    # The close-up: centred on the observed radiant, holding it and the five
    # post-perihelion radiants.
    (zoom,) = by_gid(ax, "zoom")
    alpha, delta = PERSEIDS_OBSERVED
    left, right = zoom.get_xlim()
    assert left > alpha > right and math.isclose((left + right) / 2.0, alpha)
    bottom, top = zoom.get_ylim()
    assert math.isclose((bottom + top) / 2.0, delta)
    inside = [p for p in offsets(by_gid(zoom, "radiants-post"))
              if right < p[0] < left and bottom < p[1] < top]
    assert len(inside) == 5
    assert offsets(by_gid(zoom, "observed")).tolist() == [list(PERSEIDS_OBSERVED)]


def test_radiants_chart_draws_into_given_axes(perseids):
    fig, (left, right) = plt.subplots(1, 2)
    assert shower.plot.radiants(perseids, ax=right) is fig
    assert len(offsets(by_gid(right, "radiants-post"))) == 5 and not by_gid(left, "radiants-post")


def conic_radius(q, e, v):
    return q * (1.0 + e) / (1.0 + e * math.cos(v))


def test_orbits_chart(perseids):
    fig = shower.plot.orbits(perseids)
    ax = fig.axes[0]
    labels = [line.get_label() for line in ax.get_lines() if not line.get_label().startswith("_")]
    assert labels == [
        "Earth's orbit", "Sun", "parent's orbit", "ascending node", "descending node",
        "fitted, pre-perihelion arc: B (D 0.753)",
        "Earth at the maximum, pre-perihelion (L 319.4°)",
        "fitted, post-perihelion arc: P (D 0.000)",
        "Earth at the maximum, post-perihelion (L 139.4°)",
    ]
    # The Earth's orbit: about 1 AU from the Sun all round.
    (earth,) = by_gid(ax, "earth")
    r = np.hypot(*earth.get_data())
    assert 0.983 < r.min() < 0.984 and 1.016 < r.max() < 1.017
    (parent,) = by_gid(ax, "parent")
    # Nodes in view: the parent's descending node at 1 AU (true anomaly 180 -
    # peri; the ascending node, 13 AU out, is off the chart), the nodes of
    # the fitted orbits that lie in view.
    o = perseids.orbit
    nodes = [line.get_xydata()[0] for line in ax.get_lines()
             if str(line.get_gid()).startswith("node-")]
    radii = sorted(float(np.hypot(*n)) for n in nodes)
    descending = conic_radius(o.q, o.e, math.pi - math.radians(o.peri))
    assert any(math.isclose(r, descending, rel_tol=1e-12) for r in radii)
    # A node lies in the ecliptic, where the projection keeps every point:
    # the parent's projected orbit passes through its node.
    (node,) = [n for n in nodes if math.isclose(float(np.hypot(*n)), descending, rel_tol=1e-12)]
    px, py = parent.get_data()
    assert np.hypot(px - node[0], py - node[1]).min() < 0.01
    assert all(max(abs(n[0]), abs(n[1])) <= ax.get_xlim()[1] for n in nodes)
    # Each fitted orbit meets the Earth's orbit at a node, where the Earth
    # stands at the predicted maximum (heliocentric longitude L + 180).
    for arc in ("pre", "post"):
        (mark,) = by_gid(ax, f"earth-at-maximum-{arc}")
        x, y = mark.get_xydata()[0]
        assert min(math.hypot(x - n[0], y - n[1]) for n in nodes) < 0.01
        p = perseids.arc(arc)[perseids.arc(arc).best.method].prediction
        assert math.isclose(math.degrees(math.atan2(y, x)) % 360.0,
                            (p.solar_longitude + 180.0) % 360.0, abs_tol=1e-9)
    assert ax.get_xlim() == ax.get_ylim() == (-1.6, 1.6)
    assert ax.get_aspect() == 1.0


@pytest.fixture(scope="module")
def scanned(comets):
    rows = [r for r in comets[::40] if r[1] < 10.0]
    orbits = [(r[0], shower.ParentOrbit(*r[1:6], perihelion=r[6])) for r in rows]
    orbits.append(("no method", shower.ParentOrbit(**NO_METHOD)))
    return shower.scan(orbits, range(2026, 2028))


def test_scan_chart(scanned):
    fig = shower.plot.scan(scanned)
    ax = fig.axes[0]
    (points,) = by_gid(ax, "scan")
    rows = scanned[scanned["alpha"].notna()]
    assert "no-method" in set(scanned["status"]) and 0 < len(rows) < len(scanned)
    # One point per object with a radiant, at its record of the smallest D.
    names = list(dict.fromkeys(rows["name"]))
    assert len(points.get_offsets()) == len(names)
    best = {n: rows[rows["name"] == n].sort_values("d", kind="stable").iloc[0] for n in names}
    expected = sorted(best.values(), key=lambda r: r["d"])
    assert points.get_offsets().tolist() == [[r["alpha"], r["delta"]] for r in expected]
    assert points.get_array().tolist() == [r["d"] for r in expected]
    assert points.get_clim() == (0.0, shower.plot.D_LIMIT)
    assert points.get_cmap().name == "viridis_r"
    sizes = points.get_sizes()
    # The nearer the approach, the larger the point; no approach, the smallest.
    dist = np.array([r["min_dist"] for r in expected])
    near = np.argsort(np.where(np.isnan(dist), np.inf, dist), kind="stable")
    assert np.all(np.diff(sizes[near]) <= 0.0)
    # The names of the best candidates, the smallest D first.
    labels = [t.get_text() for t in by_gid(ax, "name")]
    assert labels == [f"{r['name']} ({r['year']}, D {r['d']:.3f})"
                      for r in expected[:shower.plot.NAMED_CANDIDATES]]
    assert ax.get_title() == (f"Radiants of {len(names)} objects, 2026–2027, each in its year "
                              "of smallest D")
    assert fig.axes[-1].get_ylabel() == "D-discriminant"
    assert [t.get_text() for t in ax.get_legend().get_texts()] == [
        "min. dist. 0.01 AU", "min. dist. 0.1 AU", "min. dist. 1 AU"]


def covered_labels(fig, ax):
    """The pairs of labels of the axes whose drawn boxes overlap."""
    fig.canvas.draw()
    renderer = fig.canvas.get_renderer()
    # The boxes of the texts alone, without the lines to their points.
    boxes = [(t.get_text(), Text.get_window_extent(t, renderer)) for t in ax.texts]
    assert boxes
    return [(a, b) for k, (a, box) in enumerate(boxes) for b, other in boxes[k + 1:]
            if box.overlaps(other)]


@pytest.mark.parametrize("name, observed", [
    ("1P/Halley", None), ("109P/Swift-Tuttle", None), ("55P/Tempel-Tuttle", None),
    ("109P/Swift-Tuttle", PERSEIDS_OBSERVED),
])
def test_labels_of_the_radiants_do_not_cover_each_other(comets, name, observed):
    (row,) = [r for r in comets if r[0] == name]
    entry = shower.CatalogueEntry(name, shower.ParentOrbit(*row[1:6], perihelion=row[6]))
    fig = shower.plot.radiants(shower.predict(entry, 2026), observed=observed)
    ax = fig.axes[0]
    assert covered_labels(fig, ax) == []
    for zoom in by_gid(ax, "zoom"):
        assert covered_labels(fig, zoom) == []
    assert ax.get_title() == f"Predicted radiants of {name}, 2026"
    assert shower.plot.orbits(shower.predict(entry, 2026)).axes[0].get_title() == \
        f"Orbits projected on the ecliptic of {name}, 2026"


def test_names_on_a_scans_chart_do_not_cover_each_other(scanned):
    fig = shower.plot.scan(scanned, named=12)
    assert len(by_gid(fig.axes[0], "name")) == 12
    assert covered_labels(fig, fig.axes[0]) == []


def test_titles_name_the_parent_given(perseids):
    assert perseids.name is None
    assert shower.plot.radiants(perseids).axes[0].get_title() == "Predicted radiants, 2026"
    assert shower.plot.radiants(perseids, name="109P").axes[0].get_title() == \
        "Predicted radiants of 109P, 2026"
