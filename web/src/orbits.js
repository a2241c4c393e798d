// The orbits projected on the plane of the ecliptic (J2000.0, x towards the
// vernal equinox, y 90° along the ecliptic): the parent's orbit, the fitted
// orbits of the best methods, the Earth's orbit, and the nodes. A part of an
// orbit south of the ecliptic is dashed. The legend stands below the plot,
// never over the curves; the chart is drawn at the width it is shown at.
import { axisBottom, axisLeft, scaleLinear, select } from 'd3';

const MARGIN = { top: 12, right: 12, bottom: 40, left: 46 };
const LEGEND_ROW = 17;
const RAD = Math.PI / 180;

// The Earth's mean orbit of J2000.0: semi-major axis [AU], eccentricity and
// longitude of perihelion [degrees].
const EARTH = { a: 1.00000261, e: 0.01671123, varpi: 102.93768193 };

// Heliocentric ecliptic position [AU] at true anomaly v [degrees].
export function position(orbit, v) {
  const p = orbit.q * (1 + orbit.e);
  const r = p / (1 + orbit.e * Math.cos(v * RAD));
  const u = (orbit.peri + v) * RAD;
  const node = orbit.node * RAD;
  const incl = orbit.incl * RAD;
  return {
    r,
    x: r * (Math.cos(node) * Math.cos(u) - Math.sin(node) * Math.sin(u) * Math.cos(incl)),
    y: r * (Math.sin(node) * Math.cos(u) + Math.cos(node) * Math.sin(u) * Math.cos(incl)),
    z: r * Math.sin(u) * Math.sin(incl),
  };
}

// The true anomalies [degrees] where the orbit exists: the whole ellipse, or
// the branch of a parabola or hyperbola short of its asymptotes.
function anomalyLimit(e) {
  if (e < 1) return 180;
  return Math.acos(-1 / e) / RAD - 1e-6;
}

// Pieces of the orbit within reach [AU], each north or south of the ecliptic.
function pieces(orbit, reach) {
  const limit = anomalyLimit(orbit.e);
  const out = [];
  let piece = null;
  const steps = 1440;
  for (let k = 0; k <= steps; k++) {
    const v = -limit + (2 * limit * k) / steps;
    const s = position(orbit, v);
    if (!(s.r <= reach)) {
      piece = null;
      continue;
    }
    const south = s.z < 0;
    if (!piece || piece.south !== south) {
      piece = { south, points: piece ? [piece.points[piece.points.length - 1]] : [] };
      out.push(piece);
    }
    piece.points.push([s.x, s.y]);
  }
  return out;
}

// The nodes: where the orbit crosses the ecliptic going north (ascending,
// argument of latitude 0) and south (descending, 180°); null where a
// hyperbola's branch does not reach.
export function nodes(orbit) {
  const limit = anomalyLimit(orbit.e);
  const at = (v) => {
    const w = ((((v + 180) % 360) + 360) % 360) - 180;
    return Math.abs(w) < limit ? position(orbit, w) : null;
  };
  return { ascending: at(-orbit.peri), descending: at(180 - orbit.peri) };
}

// orbits: [{orbit: {q, e, peri, node, incl}, kind: 'parent'|'fitted', label, colour}]
export function drawOrbits(container, orbits) {
  container.replaceChildren();
  const parent = orbits.find((o) => o.kind === 'parent');
  // The window: the Earth's orbit, the parent's perihelion and its nodes
  // within a few AU.
  let extent = 1.0;
  if (parent) {
    extent = Math.max(extent, parent.orbit.q);
    const n = nodes(parent.orbit);
    for (const s of [n.ascending, n.descending]) if (s && s.r < 5) extent = Math.max(extent, s.r);
  }
  extent = Math.min(6, Math.max(1.3, extent * 1.25));

  const available = Math.round(container.clientWidth || 540);
  const SIZE = Math.max(220, Math.min(480, available - MARGIN.left - MARGIN.right));
  const width = SIZE + MARGIN.left + MARGIN.right;
  const legendRows = orbits.length + 4;
  const height = SIZE + MARGIN.top + MARGIN.bottom + legendRows * LEGEND_ROW + 8;
  const svg = select(container)
    .append('svg')
    .attr('viewBox', `0 0 ${width} ${height}`)
    .attr('width', width)
    .attr('height', height)
    .attr('role', 'img')
    .attr('aria-label', `Orbits on the ecliptic: ${orbits.map((o) => o.label).join(', ')} and the Earth`);
  const x = scaleLinear().domain([-extent, extent]).range([MARGIN.left, MARGIN.left + SIZE]);
  const y = scaleLinear().domain([-extent, extent]).range([MARGIN.top + SIZE, MARGIN.top]);
  const clipId = `clip-${Math.random().toString(36).slice(2)}`;
  svg
    .append('clipPath')
    .attr('id', clipId)
    .append('rect')
    .attr('x', x(-extent))
    .attr('y', y(extent))
    .attr('width', SIZE)
    .attr('height', SIZE);
  svg.append('rect').attr('class', 'frame').attr('x', x(-extent)).attr('y', y(extent)).attr('width', SIZE).attr('height', SIZE);
  svg.append('g').attr('class', 'axis').attr('transform', `translate(0,${y(-extent)})`).call(axisBottom(x).ticks(6));
  svg.append('g').attr('class', 'axis').attr('transform', `translate(${x(-extent)},0)`).call(axisLeft(y).ticks(6));
  svg.append('text').attr('class', 'label').attr('x', x(0)).attr('y', y(-extent) + 34).attr('text-anchor', 'middle').text('x [AU]');
  svg.append('text').attr('class', 'label').attr('transform', `translate(12,${y(0)}) rotate(-90)`).attr('text-anchor', 'middle').text('y [AU]');

  const plot = svg.append('g').attr('clip-path', `url(#${clipId})`);
  const line = (points) => points.map(([px, py], k) => `${k ? 'L' : 'M'}${x(px).toFixed(2)},${y(py).toFixed(2)}`).join('');
  const reach = extent * 3;

  // The Earth's orbit, in the plane of the ecliptic.
  const earth = [];
  for (let k = 0; k <= 360; k++) {
    const v = k;
    const r = (EARTH.a * (1 - EARTH.e * EARTH.e)) / (1 + EARTH.e * Math.cos(v * RAD));
    earth.push([r * Math.cos((EARTH.varpi + v) * RAD), r * Math.sin((EARTH.varpi + v) * RAD)]);
  }
  plot.append('path').attr('class', 'earth-orbit').attr('d', line(earth));

  // The fitted orbits first, wide, the parent's on top of them: a fitted orbit
  // that nearly follows the parent's shows as a band along it.
  const drawOrder = [...orbits.filter((o) => o.kind !== 'parent'), ...orbits.filter((o) => o.kind === 'parent')];
  for (const o of drawOrder) {
    const g = plot.append('g').attr('class', `orbit ${o.kind}`).attr('data-label', o.label);
    for (const piece of pieces(o.orbit, reach)) {
      const path = g
        .append('path')
        .attr('class', `${o.kind === 'parent' ? 'parent-orbit' : 'fitted-orbit'}${piece.south ? ' below' : ''}`)
        .attr('d', line(piece.points));
      if (o.colour) path.attr('stroke', o.colour);
    }
    const n = nodes(o.orbit);
    for (const [which, s] of [
      ['ascending', n.ascending],
      ['descending', n.descending],
    ]) {
      if (!s) continue;
      g.append('circle')
        .attr('class', `node ${which}`)
        .attr('cx', x(s.x))
        .attr('cy', y(s.y))
        .attr('r', o.kind === 'parent' ? 4.5 : 3.5)
        .attr('fill', which === 'ascending' ? (o.colour ?? '#1b1f24') : '#ffffff')
        .attr('stroke', o.colour ?? '#1b1f24')
        .append('title')
        .text(`${which} node of the ${o.label}: ${s.r.toFixed(3)} AU from the Sun`);
    }
    const perihelion = position(o.orbit, 0);
    g.append('path')
      .attr('class', 'perihelion')
      .attr('d', `M${x(perihelion.x) - 4},${y(perihelion.y)}h8M${x(perihelion.x)},${y(perihelion.y) - 4}v8`)
      .attr('stroke', o.colour ?? '#1b1f24');
  }
  plot.append('circle').attr('class', 'sun').attr('cx', x(0)).attr('cy', y(0)).attr('r', 5);
  // The direction of the vernal equinox.
  const arrow = svg.append('g').attr('class', 'legend');
  arrow.append('path').attr('d', `M${x(0) + 10},${y(0)}H${x(0) + 48}l-5,-3m5,3l-5,3`).attr('stroke', '#59626e').attr('fill', 'none');
  arrow.append('text').attr('x', x(0) + 52).attr('y', y(0) + 4).text('γ');

  // The legend, below the plot.
  const legend = svg
    .append('g')
    .attr('class', 'legend')
    .attr('transform', `translate(${x(-extent)},${y(-extent) + MARGIN.bottom + 10})`);
  const rows = [
    { label: 'Earth', cls: 'earth-orbit' },
    ...orbits.map((o) => ({ label: o.label, cls: o.kind === 'parent' ? 'parent-orbit' : 'fitted-orbit', colour: o.colour })),
  ];
  rows.forEach((row, k) => {
    const path = legend.append('path').attr('class', row.cls).attr('d', `M0,${k * LEGEND_ROW}h22`);
    if (row.colour) path.attr('stroke', row.colour);
    legend.append('text').attr('x', 28).attr('y', k * LEGEND_ROW + 4).text(row.label);
  });
  const k = rows.length;
  legend.append('circle').attr('class', 'node').attr('cx', 6).attr('cy', k * LEGEND_ROW).attr('r', 4).attr('fill', '#1b1f24');
  legend.append('text').attr('x', 28).attr('y', k * LEGEND_ROW + 4).text('ascending node');
  legend.append('circle').attr('class', 'node').attr('cx', 6).attr('cy', (k + 1) * LEGEND_ROW).attr('r', 4).attr('fill', '#ffffff');
  legend.append('text').attr('x', 28).attr('y', (k + 1) * LEGEND_ROW + 4).text('descending node');
  legend.append('path').attr('class', 'parent-orbit below').attr('d', `M0,${(k + 2) * LEGEND_ROW}h22`);
  legend.append('text').attr('x', 28).attr('y', (k + 2) * LEGEND_ROW + 4).text('south of the ecliptic');
  return svg.node();
}
