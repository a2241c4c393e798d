// The sky chart of radiants: right ascension α (increasing to the left, as
// the sky is seen) against declination δ, equinox 2000.0, each radiant
// coloured by its D; the best method of each arc ringed, an observed radiant
// marked when one is known, and labels beside the points (the labels of
// points that fall on one spot combined into one).
//
// The chart is drawn at the width it is shown at, one unit of the drawing a
// CSS pixel, so that its text keeps its size on a phone; it is drawn again
// when that width changes.
import {
  axisBottom,
  axisLeft,
  interpolateViridis,
  scaleLinear,
  scaleSequential,
  select,
  symbol,
  symbolCircle,
  symbolTriangle,
} from 'd3';
import { show } from './format.js';

const MARGIN = { top: 14, right: 16, left: 46 };
// Text of the chart [CSS px]; an average character's width for placing labels.
const FONT = 12;
const CHAR = 6.8;

// D from 0 (a perfect fit, yellow) to the largest D shown (dark purple): the
// reversed viridis map, as the charts of the Python package colour D.
export function colourScale(maxD = 1) {
  return scaleSequential((t) => interpolateViridis(1 - t))
    .domain([0, maxD > 0 ? maxD : 1])
    .clamp(true);
}

// Points that fall within a few pixels of each other share one label: the
// first point of each group carries the labels of all, in their order.
export function groupLabels(points, near = 10) {
  const groups = [];
  for (const p of points) {
    if (!p.label) continue;
    const g = groups.find((x) => Math.hypot(x.px - p.px, x.py - p.py) <= near);
    if (g) g.labels.push(p.label);
    else groups.push({ px: p.px, py: p.py, labels: [p.label] });
  }
  return groups.map((g) => ({ ...g, text: g.labels.join(' ') }));
}

// Places each label at the first of a few spots around its point where it
// overlaps no label placed before nor a mark and stays inside the frame;
// measure(text) gives a label's width [px], marks are boxes {x, y, w, h}.
function placeLabels(groups, frame, measure, marks = []) {
  const placed = [];
  const overlaps = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  for (const g of groups) {
    const w = measure(g.text) + 2;
    const h = FONT + 3;
    const spots = [
      [10, -h / 2], [-10 - w, -h / 2], [-w / 2, -10 - h], [-w / 2, 10],
      [10, -h - 6], [10, 6], [-10 - w, -h - 6], [-10 - w, 6],
    ];
    let box = null;
    for (let ring = 0; ring < 4 && !box; ring++) {
      for (const [dx, dy] of spots) {
        const b = { x: g.px + dx * (1 + ring), y: g.py + dy + Math.sign(dy) * ring * h, w, h };
        const inside = b.x >= frame.x0 && b.x + w <= frame.x1 && b.y >= frame.y0 && b.y + h <= frame.y1;
        if (inside && !placed.some((o) => overlaps(o, b)) && !marks.some((o) => overlaps(o, b))) {
          box = b;
          break;
        }
      }
    }
    // Nowhere free near the point: below the lowest label placed.
    if (!box) box = { x: g.px + 10, y: Math.max(g.py, ...placed.map((o) => o.y + o.h)), w, h };
    placed.push(box);
    g.box = box;
  }
  return groups;
}

// points: [{alpha, delta, d, arc: 'pre'|'post', label, title, best}]
// options: {observed: {alpha, delta, label} | null, maxD: the D at the
// dark end of the colours (default 1), labelled: which points carry their
// label (default: all that have one), overlay(svg, x, y): draws more under
// the radiants}.
export function drawSky(container, points, options = {}) {
  const { observed = null, maxD = 1, labelled = (p) => Boolean(p.label) } = options;
  container.replaceChildren();
  const width = Math.max(300, Math.round(container.clientWidth || 640));
  const narrow = width < 520;
  const plotHeight = Math.round(Math.min(360, Math.max(170, (width - MARGIN.left - MARGIN.right) / 2)));
  // The key of the marks: beside the colour bar where there is room, else in
  // rows below it, wrapped to the width.
  const items = [
    ['pre-perihelion', (g) => g.append('path').attr('d', symbol().type(symbolTriangle).size(50)()).attr('class', 'legend-mark')],
    ['post-perihelion', (g) => g.append('path').attr('d', symbol().type(symbolCircle).size(50)()).attr('class', 'legend-mark')],
  ];
  if (points.some((p) => p.best)) items.push(['best', (g) => g.append('circle').attr('class', 'best-ring').attr('r', 7)]);
  if (observed) {
    items.push(['observed', (g) => g.append('path').attr('class', 'observed legend-mark').attr('d', 'M-5,-5L5,5M-5,5L5,-5')]);
  }
  const barWidth = 150;
  const itemWidth = (text) => 26 + text.length * CHAR;
  const keyWidth = items.reduce((w, [text]) => w + itemWidth(text), 0);
  const room = width - MARGIN.left - MARGIN.right;
  const beside = room - (barWidth + 50) >= keyWidth;
  const keyRows = [];
  for (const item of items) {
    const row = keyRows[keyRows.length - 1];
    const used = row ? row.reduce((w, [text]) => w + itemWidth(text), 0) : 0;
    if (row && (beside || used + itemWidth(item[0]) <= room - 6)) row.push(item);
    else keyRows.push([item]);
  }
  const legendHeight = beside ? 40 : 40 + keyRows.length * 20;
  const bottom = 40 + legendHeight;
  const height = MARGIN.top + plotHeight + bottom;
  const colour = colourScale(maxD);
  const svg = select(container)
    .append('svg')
    .attr('viewBox', `0 0 ${width} ${height}`)
    .attr('width', width)
    .attr('height', height)
    .attr('role', 'img')
    .attr('aria-label', `Sky chart of ${points.length} radiants${observed ? ' and the observed radiant' : ''}`);
  const x = scaleLinear().domain([360, 0]).range([MARGIN.left, width - MARGIN.right]);
  const y = scaleLinear().domain([-90, 90]).range([MARGIN.top + plotHeight, MARGIN.top]);

  const grid = svg.append('g').attr('class', 'grid');
  for (let a = 0; a <= 360; a += 30) {
    grid.append('line').attr('x1', x(a)).attr('x2', x(a)).attr('y1', y(-90)).attr('y2', y(90));
  }
  for (let d = -90; d <= 90; d += 30) {
    grid.append('line').attr('x1', x(360)).attr('x2', x(0)).attr('y1', y(d)).attr('y2', y(d));
  }
  svg
    .append('rect')
    .attr('class', 'frame')
    .attr('x', x(360))
    .attr('y', y(90))
    .attr('width', x(0) - x(360))
    .attr('height', y(-90) - y(90));
  const ticks = narrow ? [360, 300, 240, 180, 120, 60, 0] : [360, 330, 300, 270, 240, 210, 180, 150, 120, 90, 60, 30, 0];
  svg.append('g').attr('class', 'axis').attr('transform', `translate(0,${y(-90)})`).call(axisBottom(x).tickValues(ticks));
  svg.append('g').attr('class', 'axis').attr('transform', `translate(${x(360)},0)`).call(axisLeft(y).tickValues([-90, -60, -30, 0, 30, 60, 90]));
  svg.append('text').attr('class', 'label').attr('x', (x(360) + x(0)) / 2).attr('y', y(-90) + 32).attr('text-anchor', 'middle').text('α [°]');
  svg
    .append('text')
    .attr('class', 'label')
    .attr('transform', `translate(12,${(y(90) + y(-90)) / 2}) rotate(-90)`)
    .attr('text-anchor', 'middle')
    .text('δ [°]');

  // Drawn under the radiants: e.g. the clones' ellipses (clones.js).
  options.overlay?.(svg, x, y);
  const marks = svg.append('g').attr('class', 'radiants');
  const placedPoints = points.map((p) => ({ ...p, px: x(p.alpha), py: y(p.delta) }));
  // The largest D drawn last, the smallest on top.
  const order = [...placedPoints].sort((a, b) => (b.d ?? Infinity) - (a.d ?? Infinity));
  for (const p of order) {
    const shape = symbol()
      .type(p.arc === 'pre' ? symbolTriangle : symbolCircle)
      .size(p.best ? 90 : 60);
    const g = marks.append('g').attr('transform', `translate(${p.px},${p.py})`);
    g.append('path')
      .attr('class', 'radiant')
      .attr('data-arc', p.arc)
      .attr('data-label', p.label)
      .attr('d', shape())
      .attr('fill', colour(p.d))
      .append('title')
      .text(p.title ?? `${p.label}: α ${show('alpha', p.alpha)}°, δ ${show('delta', p.delta)}°, D ${show('d', p.d)}`);
    if (p.best) g.append('circle').attr('class', 'best-ring').attr('r', 9);
  }
  const frame = { x0: x(360), x1: x(0), y0: y(90), y1: y(-90) };
  const labels = svg.append('g').attr('class', 'point-labels');
  // A label's width as drawn, or as estimated while the chart is not shown.
  const ruler = labels.append('text').attr('class', 'label point-label');
  const measure = (text) => {
    ruler.text(text);
    const w = ruler.node().getComputedTextLength?.() ?? 0;
    return w > 0 ? w : text.length * CHAR;
  };
  const markBoxes = placedPoints.map((p) => ({ x: p.px - 8, y: p.py - 8, w: 16, h: 16 }));
  const groups = placeLabels(groupLabels(placedPoints.filter(labelled)), frame, measure, markBoxes);
  ruler.remove();
  for (const g of groups) {
    labels
      .append('text')
      .attr('class', 'label point-label')
      .attr('x', g.box.x + 1)
      .attr('y', g.box.y + FONT)
      .text(g.text);
  }
  if (observed) {
    const g = svg
      .append('g')
      .attr('class', 'observed-mark')
      .attr('transform', `translate(${x(observed.alpha)},${y(observed.delta)})`);
    g.append('path').attr('class', 'observed').attr('d', 'M-7,-7L7,7M-7,7L7,-7');
    g.append('title').text(`observed radiant${observed.label ? ` of the ${observed.label}` : ''}: α ${observed.alpha}°, δ ${observed.delta}°`);
  }

  // The legend, below the axis: the colour of D, and the marks of the arcs.
  const legend = svg.append('g').attr('class', 'legend').attr('transform', `translate(${MARGIN.left},${y(-90) + 52})`);
  const steps = 32;
  for (let k = 0; k < steps; k++) {
    legend
      .append('rect')
      .attr('x', 20 + (k * barWidth) / steps)
      .attr('y', -8)
      .attr('width', barWidth / steps + 0.5)
      .attr('height', 8)
      .attr('fill', colour((maxD * k) / (steps - 1)));
  }
  const top = `${maxD === 1 ? '≥ ' : ''}${maxD}`;
  legend.append('text').attr('x', 0).attr('y', 0).text('D');
  legend.append('text').attr('x', 20).attr('y', 14).text('0');
  legend.append('text').attr('x', 20 + barWidth).attr('y', 14).attr('text-anchor', 'end').text(top);
  keyRows.forEach((row, r) => {
    const key = legend.append('g').attr('transform', beside ? `translate(${barWidth + 50},-4)` : `translate(6,${34 + r * 20})`);
    let at = 0;
    for (const [text, mark] of row) {
      const g = key.append('g').attr('transform', `translate(${at},0)`);
      mark(g);
      g.append('text').attr('x', 10).attr('y', 4).text(text);
      at += itemWidth(text);
    }
  });
  return svg.node();
}

// Draws the chart now and again whenever its container changes width.
export function keepDrawn(container, draw) {
  draw();
  let width = container.clientWidth;
  container._skyObserver?.disconnect();
  if (typeof ResizeObserver === 'undefined') return;
  const observer = new ResizeObserver(() => {
    if (container.clientWidth !== width) {
      width = container.clientWidth;
      draw();
    }
  });
  observer.observe(container);
  container._skyObserver = observer;
}
