"""Charts of predictions and scans (matplotlib).

Each function draws into the axes `ax` when one is given, else into a new
figure, and returns the figure.

- radiants(prediction, observed=None): the sky chart of the predicted radiants;
- orbits(prediction): the parent's orbit, the fitted orbits of the best
  methods and the Earth's orbit, projected on the ecliptic;
- scan(frame): the radiants of a scan's objects, each in its best year;
- visibility(prediction, site): the altitudes of the radiant, the Sun and
  the Moon against UTC through the night around the maximum, seen from the
  site, daylight and twilight shaded, the maximum marked.
"""

import math

import numpy as np
from matplotlib.text import Text

from ._result import ARC_NAMES, ARCS

__all__ = ["radiants", "orbits", "scan", "visibility", "ellipse_points"]

# Markers of the two arcs, on the sky chart and on the orbit chart.
ARC_MARKERS = {"pre": "v", "post": "o"}
# The arc's sign as the console writes it: -Q for the pre-perihelion arc, Q+
# for the post-perihelion arc.
_ARC_LABEL = {"pre": "-{}", "post": "{}+"}
# D-discriminants are shown from 0 (the fitted orbit is the parent's) to 1
# (far beyond any real association); larger values get the last colour.
D_LIMIT = 1.0


def _axes(ax, figsize):
    import matplotlib.pyplot as plt

    if ax is None:
        fig, ax = plt.subplots(figsize=figsize, layout="constrained")
    return ax.figure, ax


def _sky_axes(ax):
    """Right ascension increasing to the left, as the sky is seen from the
    ground; the whole sky."""
    ax.set_xlim(360.0, 0.0)
    ax.set_ylim(-90.0, 90.0)
    ax.set_xticks(np.arange(0.0, 361.0, 30.0))
    ax.set_yticks(np.arange(-90.0, 91.0, 30.0))
    ax.set_xlabel("right ascension α [°, equinox 2000.0]")
    ax.set_ylabel("declination δ [°]")
    ax.set_aspect("equal")
    ax.grid(True, color="0.85", linewidth=0.6)


def _groups(points, radius):
    """Points closer than radius [degrees on the chart] to the first point of
    a group join it, so that one label names them all."""
    groups = []
    for letter, x, y in points:
        for g in groups:
            if math.hypot(g["x"] - x, g["y"] - y) < radius:
                g["letters"] += letter
                break
        else:
            groups.append({"x": x, "y": y, "letters": letter})
    return groups


def _draw_radiants(ax, prediction, observed, group_radius, labelled):
    """The radiants, the rings of the best methods and the observed radiant
    on one pair of axes; returns the scatter of the last arc drawn and the
    labels to write once the chart's layout is done (_place_labels)."""
    scatter = None
    labels = []
    for name in ARCS:
        arc = prediction.arc(name)
        points = [(letter, o.prediction) for letter, o in arc.methods.items()
                  if o.prediction is not None]
        if not points:
            continue
        alpha = np.array([p.right_ascension for _, p in points])
        delta = np.array([p.declination for _, p in points])
        d = np.array([p.d for _, p in points])
        scatter = ax.scatter(alpha, delta, c=d, cmap="viridis_r", vmin=0.0, vmax=D_LIMIT,
                             marker=ARC_MARKERS[name], s=60, edgecolors="black",
                             linewidths=0.5, zorder=3,
                             label=f"{ARC_NAMES[name]} arc" if labelled else None,
                             gid=f"radiants-{name}")
        for g in _groups([(letter, p.right_ascension, p.declination) for letter, p in points],
                         group_radius):
            labels.append((name, _ARC_LABEL[name].format(g["letters"]), g["x"], g["y"]))
        if arc.best is not None:
            best = arc[arc.best.method].prediction
            ax.scatter([best.right_ascension], [best.declination], s=260, facecolors="none",
                       edgecolors="crimson", linewidths=1.6, zorder=4,
                       label=(f"best, {ARC_NAMES[name]}: {arc.best.method} (D {arc.best.d:.3f})"
                              if labelled else None),
                       gid=f"best-{name}")
    if observed is not None:
        ax.scatter([observed[0]], [observed[1]], marker="*", s=220, color="gold",
                   edgecolors="black", linewidths=0.8, zorder=5,
                   label=(f"observed (α {observed[0]:g}°, δ {observed[1]:+g}°)"
                          if labelled else None),
                   gid="observed")
    return scatter, labels


# Labels of the radiants: a line of 8-point text is 11 points high.
LABEL_LINE = 11.0


def _in_view(ax, x, y):
    (x0, x1), (y0, y1) = sorted(ax.get_xlim()), sorted(ax.get_ylim())
    return x0 <= x <= x1 and y0 <= y <= y1


def _text_box(label, renderer):
    """The box of a label's text, without the line to its point."""
    label.update_positions(renderer)
    return Text.get_window_extent(label, renderer)


def _place_labels(ax, labels):
    """Writes each label, (arc, text, x, y), beside its point (above for the
    post-perihelion arc, below for the pre-perihelion arc) and moves a label
    that would overlap one written before it a line further away, so that no
    two labels cover each other (labels of radiants 3 degrees apart would).
    Labels of points outside the axes' view are left out. The figure's layout
    must be done (Figure.draw_without_rendering), so that the axes have their
    final place and scale and the texts their sizes."""
    renderer = ax.figure.canvas.get_renderer()
    placed = []  # the boxes of the labels written, in pixels
    for name, text, x, y in labels:
        if not _in_view(ax, x, y):
            continue
        dy = 6.0 if name == "post" else -13.0
        step = LABEL_LINE if name == "post" else -LABEL_LINE
        label = ax.annotate(text, (x, y), xytext=(9.0, dy), textcoords="offset points",
                            fontsize=8, gid=f"label-{name}", annotation_clip=True)
        first = dy
        for _ in range(24):
            box = _text_box(label, renderer)
            if not any(box.overlaps(other) for other in placed):
                break
            dy += step
            label.xyann = (9.0, dy)
        if dy != first:
            # A label moved away from its point keeps a thin line to it.
            label.remove()
            label = ax.annotate(text, (x, y), xytext=(9.0, dy), textcoords="offset points",
                                fontsize=8, gid=f"label-{name}", annotation_clip=True,
                                arrowprops=dict(arrowstyle="-", color="0.45", linewidth=0.5,
                                                shrinkA=1.0, shrinkB=4.0))
        placed.append(_text_box(label, renderer))


# The window of the close-up around the observed radiant: 8 degrees of
# declination either side, and as many degrees of arc in right ascension.
ZOOM_HALF_HEIGHT = 8.0


def _sky_fraction(alpha, delta):
    """Axes fractions of a point of the sky chart (alpha falls rightwards)."""
    return (360.0 - alpha) / 360.0, (delta + 90.0) / 180.0


# Where a close-up may stand: lower left corners in axes fractions, inside
# the frame far enough for the close-up's tick labels.
ZOOM_CORNERS = ((0.07, 0.58), (0.64, 0.58), (0.07, 0.07), (0.64, 0.07))
ZOOM_SIZE = (0.3, 0.36)


def _zoom_corner(prediction, observed):
    """The corner holding the fewest radiants (and not the observed one),
    the one farthest from the observed radiant among equals."""
    points = [_sky_fraction(o.prediction.right_ascension, o.prediction.declination)
              for name in ARCS for o in prediction.arc(name).methods.values()
              if o.prediction is not None]
    ox, oy = _sky_fraction(*observed)
    points.append((ox, oy))
    margin = 0.05

    def crowding(corner):
        x0, y0 = corner
        inside = sum(1 for x, y in points
                     if x0 - margin <= x <= x0 + ZOOM_SIZE[0] + margin
                     and y0 - margin <= y <= y0 + ZOOM_SIZE[1] + margin)
        cx, cy = x0 + ZOOM_SIZE[0] / 2.0, y0 + ZOOM_SIZE[1] / 2.0
        return inside, -math.hypot(cx - ox, cy - oy)

    return min(ZOOM_CORNERS, key=crowding)


def _zoom(ax, prediction, observed):
    """A close-up of the sky around the observed radiant, in a corner of the
    chart free of radiants."""
    alpha, delta = observed
    stretch = 1.0 / max(math.cos(math.radians(delta)), 0.2)
    half_width = min(180.0, ZOOM_HALF_HEIGHT * stretch)
    x0, y0 = _zoom_corner(prediction, observed)
    inset = ax.inset_axes([x0, y0, ZOOM_SIZE[0], ZOOM_SIZE[1]], gid="zoom")
    _, labels = _draw_radiants(inset, prediction, observed, 0.3, False)
    inset.set_xlim(alpha + half_width, alpha - half_width)
    inset.set_ylim(delta - ZOOM_HALF_HEIGHT, delta + ZOOM_HALF_HEIGHT)
    inset.set_aspect(stretch, adjustable="datalim")
    inset.tick_params(labelsize=7)
    inset.grid(True, color="0.85", linewidth=0.5)
    inset.set_facecolor("white")
    inset.set_title("close-up around the observed radiant", fontsize=7, pad=3)
    # The window of the close-up, framed on the whole sky.
    ax.indicate_inset((alpha - half_width, delta - ZOOM_HALF_HEIGHT, 2.0 * half_width,
                       2.0 * ZOOM_HALF_HEIGHT), edgecolor="0.4")
    return inset, labels


def _title(what, prediction, name):
    """The chart's title: what it shows, of which parent (the name given, or
    that of the catalogue's entry predicted), for which year."""
    if name is None:
        name = getattr(prediction, "name", None)
    return f"{what} of {name}, {prediction.year}" if name else f"{what}, {prediction.year}"


# The colours of the clones' clouds and ellipses, by method.
CLONE_COLOURS = {"Q": "tab:blue", "B": "tab:orange", "W": "tab:green", "A": "tab:red", "H": "tab:purple",
                 "P": "tab:brown"}


def ellipse_points(ellipse, count=181):
    """The outline of a 1-sigma ellipse of radiants (a dict with alpha,
    delta, major, minor, position_angle in degrees, as Clones.summary()
    gives it) as (alpha, delta) arrays [degrees]: the ellipse is drawn in the
    plane tangent to the sky at its centre, where distances from the centre
    are true angles (azimuthal equidistant), and taken back to the sphere,
    so that it is right near the poles. alpha stays within 180 degrees of
    the centre's (below 0 or beyond 360 across alpha = 0)."""
    t = np.linspace(0.0, 2.0 * math.pi, count)
    pa = math.radians(ellipse["position_angle"])
    a, b = math.radians(ellipse["major"]), math.radians(ellipse["minor"])
    # East and north components in the tangent plane: the major axis at the
    # position angle from north through east.
    east = a * np.cos(t) * math.sin(pa) + b * np.sin(t) * math.cos(pa)
    north = a * np.cos(t) * math.cos(pa) - b * np.sin(t) * math.sin(pa)
    rho = np.hypot(east, north)
    bearing = np.arctan2(east, north)
    a0, d0 = math.radians(ellipse["alpha"]), math.radians(ellipse["delta"])
    sin_d = np.sin(d0) * np.cos(rho) + np.cos(d0) * np.sin(rho) * np.cos(bearing)
    delta = np.arcsin(np.clip(sin_d, -1.0, 1.0))
    alpha = a0 + np.arctan2(np.sin(bearing) * np.sin(rho) * np.cos(d0), np.cos(rho) - np.sin(d0) * sin_d)
    return np.degrees(alpha), np.degrees(delta)


def _draw_clones(ax, clones):
    """Each method's cloud of the clones' radiants and its 1-sigma ellipse;
    a cloud or an ellipse across alpha = 0/360 is drawn on both sides."""
    frame = clones.frame
    ellipses = clones.ellipses()
    first = True
    for arc in ARCS:
        for letter, colour in CLONE_COLOURS.items():
            rows = frame[(frame["arc"] == arc) & (frame["method"] == letter) & frame["alpha"].notna()]
            if rows.empty:
                continue
            ax.scatter(rows["alpha"], rows["delta"], s=2, color=colour, alpha=0.35, linewidths=0, zorder=2,
                       marker=ARC_MARKERS[arc], rasterized=True, gid=f"clones-{arc}-{letter}",
                       label="clones' radiants" if first else None)
            e = ellipses.get((arc, letter))
            if e is not None and e["alpha"] is not None:
                x, y = ellipse_points(e)
                for shift in (-360.0, 0.0, 360.0):
                    if shift and not ((x + shift >= 0.0) & (x + shift <= 360.0)).any():
                        continue
                    ax.plot(x + shift, y, color=colour, linewidth=1.2, zorder=3,
                            gid=f"ellipse-{arc}-{letter}" + ("" if not shift else f"{shift:+.0f}"),
                            label="1σ ellipses" if first and not shift else None)
            first = False


def radiants(prediction, observed=None, ax=None, name=None, clones=None):
    """Sky chart of the radiants (α, δ, equinox 2000.0) of every applicable
    method of both arcs, coloured by D; the best method of each arc ringed;
    the observed radiant, an (α, δ) pair in degrees, drawn as a star when
    given, with a close-up of the sky around it. Each radiant is labelled with
    its method as the console writes it (-B: method B, pre-perihelion arc; P+:
    method P, post-perihelion arc); radiants within 3° of each other share one
    label (0.3° in the close-up), and a label that would cover another is
    moved a line away. name: the parent's name for the title (by default the
    name of the catalogue's entry that was predicted, if any). clones: a
    shower.Clones of the same orbit and year, whose radiants are drawn as a
    cloud of small points for each method, with each method's 1-sigma
    ellipse (ellipse_points)."""
    fig, ax = _axes(ax, (10.0, 5.9))
    _sky_axes(ax)
    if clones is not None:
        _draw_clones(ax, clones)
    scatter, labels = _draw_radiants(ax, prediction, observed, 3.0, True)
    placed = [(ax, labels)]
    if observed is not None:
        placed.append(_zoom(ax, prediction, observed))
    if scatter is not None:
        fig.colorbar(scatter, ax=ax, shrink=0.8, label="D-discriminant", extend="max")
    ax.set_title(_title("Predicted radiants", prediction, name))
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.11), ncol=3, fontsize=8,
              frameon=False)
    fig.draw_without_rendering()
    for axes, texts in placed:
        _place_labels(axes, texts)
    return fig


# The Earth's orbit at J2000.0 (mean elements of the Earth-Moon barycentre):
# semi-major axis [AU], eccentricity, longitude of perihelion [degrees]. The
# chart shows the orbit only; the predictions use the program's own Earth.
EARTH_A = 1.00000261
EARTH_E = 0.01671123
EARTH_PERIHELION = 102.93768193


def _earth_radius(longitude):
    """The Earth's distance from the Sun [AU] at a heliocentric ecliptic
    longitude [radians]."""
    v = np.asarray(longitude) - math.radians(EARTH_PERIHELION)
    return EARTH_A * (1.0 - EARTH_E * EARTH_E) / (1.0 + EARTH_E * np.cos(v))


def _conic_points(q, e, peri, node, incl, count=721, extent=None):
    """Heliocentric ecliptic x, y [AU] along a conic of perihelion distance
    q, eccentricity e and angles [degrees]: the true anomaly runs over the
    whole ellipse or, for a hyperbola or parabola, up to where r reaches
    4 times extent."""
    p = q * (1.0 + e)
    if e < 1.0:
        v = np.linspace(-math.pi, math.pi, count)
    else:
        r_max = 4.0 * (extent if extent is not None else 10.0)
        # 1 + e cos v = p / r_max
        limit = math.acos(max(-1.0, min(1.0, (p / r_max - 1.0) / e)))
        v = np.linspace(-limit, limit, count)
    r = p / (1.0 + e * np.cos(v))
    return _ecliptic_xy(r, v, peri, node, incl)


def _ecliptic_xy(r, v, peri, node, incl):
    u = v + math.radians(peri)  # argument of latitude
    om, i = math.radians(node), math.radians(incl)
    x = r * (math.cos(om) * np.cos(u) - math.sin(om) * np.sin(u) * math.cos(i))
    y = r * (math.sin(om) * np.cos(u) + math.cos(om) * np.sin(u) * math.cos(i))
    return x, y


def node_points(q, e, peri, node, incl):
    """The ascending and descending nodes, each an (x, y) pair [AU], or None
    where the node does not lie on the conic (beyond a hyperbola's
    asymptote)."""
    p = q * (1.0 + e)
    nodes = []
    for v in (-math.radians(peri), math.pi - math.radians(peri)):
        denominator = 1.0 + e * math.cos(v)
        if denominator <= 1e-12:
            nodes.append(None)
            continue
        x, y = _ecliptic_xy(np.array([p / denominator]), np.array([v]), peri, node, incl)
        nodes.append((float(x[0]), float(y[0])))
    return nodes


def _draw_nodes(ax, elements, color, extent):
    ascending, descending = node_points(*elements)
    for point, marker, label in ((ascending, "^", "ascending node"),
                                 (descending, "v", "descending node")):
        if point is None or max(abs(point[0]), abs(point[1])) > extent:
            continue
        ax.plot([point[0]], [point[1]], linestyle="none", marker=marker, markersize=7,
                markerfacecolor=color, markeredgecolor="black", zorder=6, gid=f"node-{label}")


def orbits(prediction, ax=None, extent=None, name=None):
    """The parent's orbit, the fitted orbits of the best methods of both arcs
    and the Earth's orbit projected on the ecliptic (x towards the equinox,
    J2000.0) [AU], the ascending (▲) and descending (▼) nodes of each orbit
    marked, and the Earth at each best method's predicted maximum. extent:
    half the width of the chart [AU], by default enough for the perihelia
    and the Earth's orbit. name: the parent's name for the title, as for
    radiants()."""
    fig, ax = _axes(ax, (7.4, 7.0))
    o = prediction.orbit
    parent = (o.q, o.e, o.peri, o.node, o.incl)
    best = []
    for arc_name in ARCS:
        arc = prediction.arc(arc_name)
        if arc.best is not None:
            best.append((arc_name, arc.best, arc[arc.best.method].prediction))
    if extent is None:
        extent = max([1.6, 1.5 * o.q] + [1.5 * p.orbit.q for _, _, p in best])
    ax.set_xlim(-extent, extent)
    ax.set_ylim(-extent, extent)
    ax.set_aspect("equal")
    ax.set_xlabel("x [AU, ecliptic J2000.0, towards the equinox]")
    ax.set_ylabel("y [AU]")
    ax.grid(True, color="0.9", linewidth=0.6)

    v = np.linspace(-math.pi, math.pi, 721)
    ex, ey = _ecliptic_xy(_earth_radius(v + math.radians(EARTH_PERIHELION)), v,
                          EARTH_PERIHELION, 0.0, 0.0)
    ax.plot(ex, ey, color="tab:blue", linewidth=1.4, label="Earth's orbit", gid="earth")
    ax.plot([0.0], [0.0], marker="o", color="orange", markersize=9, linestyle="none",
            label="Sun", gid="sun")

    x, y = _conic_points(*parent, extent=extent)
    ax.plot(x, y, color="black", linewidth=1.6, label="parent's orbit", gid="parent")
    _draw_nodes(ax, parent, "black", extent)
    for marker, label in (("^", "ascending node"), ("v", "descending node")):
        ax.plot([], [], linestyle="none", marker=marker, markersize=7, markerfacecolor="0.5",
                markeredgecolor="black", label=label)

    colors = {"pre": "tab:purple", "post": "tab:red"}
    for arc_name, b, p in best:
        f = p.orbit
        elements = (f.q, f.e, f.peri, f.node, f.incl)
        x, y = _conic_points(*elements, extent=extent)
        ax.plot(x, y, color=colors[arc_name], linewidth=1.2, linestyle="--",
                label=f"fitted, {ARC_NAMES[arc_name]} arc: {b.method} (D {b.d:.3f})",
                gid=f"fitted-{arc_name}")
        _draw_nodes(ax, elements, colors[arc_name], extent)
        # The Earth at the maximum: heliocentric longitude L + 180 degrees.
        lon = math.radians(p.solar_longitude + 180.0)
        r = _earth_radius(lon)
        ax.plot([r * math.cos(lon)], [r * math.sin(lon)], marker="o", markersize=15,
                linestyle="none", markerfacecolor="none", markeredgecolor=colors[arc_name],
                markeredgewidth=1.8, zorder=5,
                label=f"Earth at the maximum, {ARC_NAMES[arc_name]} (L {p.solar_longitude:.1f}°)",
                gid=f"earth-at-maximum-{arc_name}")
    ax.set_title(_title("Orbits projected on the ecliptic", prediction, name))
    ax.legend(loc="upper left", fontsize=7, framealpha=0.9)
    return fig


def approach_sizes(min_dist):
    """Marker areas [points²] of records by their minimum distance [AU]: 130
    for an orbit through the Earth's, half that at 0.05 AU, 8 where no
    approach is recorded."""
    d = np.asarray(min_dist, dtype=float)
    sizes = 8.0 + 122.0 / (1.0 + d / 0.05)
    return np.where(np.isnan(d), 8.0, sizes)


# Names written on a scan's chart: the objects of the smallest D.
NAMED_CANDIDATES = 5


def best_records(frame):
    """One record per object of a scan's frame (objects told apart by their
    names): the one of the smallest D over its years and arcs (the first in
    the frame's order among equals), objects without any radiant left out;
    in the order of D."""
    rows = frame[frame["alpha"].notna() & frame["d"].notna()]
    if not len(rows):
        return rows
    best = rows.loc[rows.groupby("name", sort=False)["d"].idxmin()]
    return best.sort_values("d", kind="stable")


def scan(frame, ax=None, named=NAMED_CANDIDATES):
    """The radiants of a scan (a DataFrame of shower.scan or
    shower.dask.scan), one point per object: its record of the smallest D
    over the years and arcs scanned. Coloured by D as the radiants chart (D
    = 0 at the yellow end), sized by the closeness of the arc's approach to
    the Earth's orbit (the nearer, the larger); the `named` objects of the
    smallest D carry their names. Objects without a radiant (no method
    applies) are left out."""
    fig, ax = _axes(ax, (10.0, 5.6))
    _sky_axes(ax)
    rows = best_records(frame)
    points = ax.scatter(rows["alpha"].to_numpy(), rows["delta"].to_numpy(),
                        s=approach_sizes(rows["min_dist"].to_numpy()),
                        c=rows["d"].to_numpy(), cmap="viridis_r", vmin=0.0, vmax=D_LIMIT,
                        alpha=0.85, edgecolors="black", linewidths=0.3, zorder=3, gid="scan")
    fig.colorbar(points, ax=ax, shrink=0.8, label="D-discriminant", extend="max")
    for distance in (0.01, 0.1, 1.0):
        ax.scatter([], [], s=approach_sizes([distance]), color="0.6", edgecolors="black",
                   linewidths=0.3, label=f"min. dist. {distance:g} AU")
    ax.legend(loc="lower left", fontsize=8, framealpha=0.9)
    years = sorted(set(int(y) for y in frame["year"])) if len(frame) else []
    span = "" if not years else (f", {years[0]}" if len(years) == 1
                                 else f", {years[0]}–{years[-1]}")
    ax.set_title(f"Radiants of {len(rows)} objects{span}, each in its year of smallest D")
    fig.draw_without_rendering()
    _place_labels(ax, [("post", f"{r.name} ({r.year}, D {r.d:.3f})", r.alpha, r.delta)
                       for r in rows.head(max(0, int(named))).itertuples()])
    for text in ax.texts:
        text.set_gid("name")
    return fig


# The Sun's altitude at sunset and sunrise [degrees]: its upper limb on the
# horizon, with the standard refraction of 34' and a semi-diameter of 16'.
SUNSET_ALTITUDE = -0.833
DARKNESS_ALTITUDE = {"nautical": -12.0, "astronomical": -18.0}


def visibility(prediction, site=None, darkness="nautical", arc=None, ax=None, name=None):
    """The night around a maximum seen from a site: the observed altitudes
    of the radiant, the Sun and the Moon [degrees] against UTC in steps of 10
    minutes, daylight (the Sun above -0.833°) and twilight (down to the
    darkness's limit, -12° nautical or -18° astronomical) shaded, the maximum
    marked by a vertical line and the radiant's highest moment in the dark by
    a point. prediction: a DataFrame of shower.visibility (its site and
    darkness then are its own), or what shower.visibility takes (a
    ShowerPrediction, MethodOutcome, ArcPrediction or Prediction, with arc=)
    together with the site. name: the parent's name for the title (by default
    the name of the catalogue's entry predicted)."""
    import matplotlib.dates as mdates

    from . import _sky

    if hasattr(prediction, "attrs") and "visibility" in getattr(prediction, "attrs", {}):
        frame = prediction
        title_of = None
    else:
        if site is None:
            raise TypeError("visibility: a site is needed to chart a prediction")
        frame = _sky.visibility(prediction, site, darkness, arc=arc)
        title_of = prediction
    vis = frame.attrs["visibility"]
    times = [_sky.utc_datetime(jd) for jd in frame["jd_tt"]]
    if any(t is None for t in times):
        raise ValueError("visibility: the night lies outside the years 1 to 9999 that datetime holds")
    x = mdates.date2num(times)
    fig, ax = _axes(ax, (10.0, 5.0))
    sun = frame["sun_alt"].to_numpy()
    limit = DARKNESS_ALTITUDE[vis.darkness]
    span = ax.get_xaxis_transform()
    # The twilight's band runs under the daylight's, so that the two meet
    # without a gap between the steps.
    ax.fill_between(x, 0.0, 1.0, where=sun > limit, transform=span, step="mid",
                    color="#c9d6ea", linewidth=0.0, gid="twilight",
                    label=f"twilight (Sun above {limit:g}°)")
    ax.fill_between(x, 0.0, 1.0, where=sun > SUNSET_ALTITUDE, transform=span, step="mid",
                    color="#fdf1c7", linewidth=0.0, gid="daylight", label="daylight")
    ax.axhline(0.0, color="0.3", linewidth=0.8)
    ax.axhline(limit, color="0.5", linewidth=0.6, linestyle=":")
    ax.plot(x, frame["radiant_alt"].to_numpy(), color="crimson", linewidth=2.0,
            label="radiant", gid="radiant")
    ax.plot(x, sun, color="darkorange", linewidth=1.4, label="Sun", gid="sun")
    ax.plot(x, frame["moon_alt"].to_numpy(), color="slategray", linewidth=1.4,
            linestyle="--", label=f"Moon ({vis.at_maximum.moon_illum * 100:.0f}% lit)", gid="moon")
    maximum = mdates.date2num(_sky.utc_datetime(vis.at_maximum.jd_tt))
    ax.axvline(maximum, color="black", linewidth=1.0, gid="maximum",
               label=f"maximum, {_sky.format_utc(vis.at_maximum.jd_tt)[11:16]} UTC")
    if vis.best_jd is not None:
        ax.scatter([mdates.date2num(_sky.utc_datetime(vis.best_jd))], [vis.best_alt], s=50,
                   color="crimson", edgecolors="black", zorder=4, gid="best",
                   label=f"radiant highest in the dark ({vis.best_alt:.0f}°)")
    ax.set_xlim(x[0], x[-1])
    ax.set_ylim(-90.0, 90.0)
    ax.set_yticks(np.arange(-90.0, 91.0, 30.0))
    ax.xaxis.set_major_locator(mdates.HourLocator(interval=2, tz=times[0].tzinfo))
    ax.xaxis.set_major_formatter(mdates.DateFormatter("%H:%M", tz=times[0].tzinfo))
    ax.set_xlabel(f"UTC, {times[0]:%Y-%m-%d} to {times[-1]:%Y-%m-%d}")
    ax.set_ylabel("altitude [°]")
    ax.grid(True, color="0.85", linewidth=0.6)
    s = vis.site
    where = f"{abs(s.lat):.2f}°{'N' if s.lat >= 0 else 'S'} {abs(s.lon):.2f}°{'E' if s.lon >= 0 else 'W'}"
    what = f"The sky at {where}"
    label = name if name is not None else getattr(title_of, "name", None)
    what += f" around the maximum of {label}" if label else " around the maximum"
    year = getattr(title_of, "year", None)
    if year is not None:
        what += f", {year}"
    ax.set_title(what)
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.13), ncol=4, fontsize=8, frameon=False)
    return fig
