// The sky chart of radiants: right ascension α (increasing to the left, as
// the sky is seen) against declination δ, equinox 2000.0, each radiant
// coloured by its D; the best method of each arc ringed, and an observed
// radiant marked when one is known.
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

const WIDTH = 640;
const HEIGHT = 380;
const MARGIN = { top: 14, right: 16, bottom: 62, left: 46 };

// D of 0 (a perfect fit) is dark, 1 and above (unreal) is light.
export const colourOfD = scaleSequential(interpolateViridis).domain([0, 1]).clamp(true);

// points: [{alpha, delta, d, arc: 'pre'|'post', label, title, best}]
// observed: {alpha, delta, label} or null.
export function drawSky(container, points, observed = null) {
  container.replaceChildren();
  const svg = select(container)
    .append('svg')
    .attr('viewBox', `0 0 ${WIDTH} ${HEIGHT}`)
    .attr('role', 'img')
    .attr('aria-label', `Sky chart of ${points.length} radiants${observed ? ' and the observed radiant' : ''}`);
  const x = scaleLinear().domain([360, 0]).range([MARGIN.left, WIDTH - MARGIN.right]);
  const y = scaleLinear().domain([-90, 90]).range([HEIGHT - MARGIN.bottom, MARGIN.top]);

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
  svg
    .append('g')
    .attr('class', 'axis')
    .attr('transform', `translate(0,${y(-90)})`)
    .call(axisBottom(x).tickValues([360, 330, 300, 270, 240, 210, 180, 150, 120, 90, 60, 30, 0]));
  svg.append('g').attr('class', 'axis').attr('transform', `translate(${x(360)},0)`).call(axisLeft(y).tickValues([-90, -60, -30, 0, 30, 60, 90]));
  svg
    .append('text')
    .attr('class', 'label')
    .attr('x', (x(360) + x(0)) / 2)
    .attr('y', y(-90) + 30)
    .attr('text-anchor', 'middle')
    .text('α [°]');
  svg
    .append('text')
    .attr('class', 'label')
    .attr('transform', `translate(12,${(y(90) + y(-90)) / 2}) rotate(-90)`)
    .attr('text-anchor', 'middle')
    .text('δ [°]');

  const marks = svg.append('g').attr('class', 'radiants');
  for (const p of points) {
    const shape = symbol()
      .type(p.arc === 'pre' ? symbolTriangle : symbolCircle)
      .size(p.best ? 90 : 60);
    const g = marks.append('g').attr('transform', `translate(${x(p.alpha)},${y(p.delta)})`);
    g.append('path')
      .attr('class', 'radiant')
      .attr('data-arc', p.arc)
      .attr('data-label', p.label)
      .attr('d', shape())
      .attr('fill', colourOfD(p.d))
      .append('title')
      .text(p.title ?? `${p.label}: α ${show('alpha', p.alpha)}°, δ ${show('delta', p.delta)}°, D ${show('d', p.d)}`);
    if (p.best) {
      g.append('circle').attr('class', 'best-ring').attr('r', 9);
      g.append('text').attr('class', 'label').attr('x', 11).attr('y', p.arc === 'pre' ? -6 : 14).text(p.label);
    }
  }
  if (observed) {
    const g = svg
      .append('g')
      .attr('class', 'observed-mark')
      .attr('transform', `translate(${x(observed.alpha)},${y(observed.delta)})`);
    g.append('path').attr('class', 'observed').attr('d', 'M-7,-7L7,7M-7,7L7,-7');
    g.append('title').text(`observed radiant${observed.label ? ` of the ${observed.label}` : ''}: α ${observed.alpha}°, δ ${observed.delta}°`);
    g.append('text').attr('class', 'label').attr('x', -10).attr('y', -9).attr('text-anchor', 'end').text('observed');
  }

  // The legend: the colour of D, and the marks of the two arcs.
  const legend = svg.append('g').attr('class', 'legend').attr('transform', `translate(${MARGIN.left},${HEIGHT - 18})`);
  const barWidth = 160;
  const steps = 32;
  for (let k = 0; k < steps; k++) {
    legend
      .append('rect')
      .attr('x', 20 + (k * barWidth) / steps)
      .attr('y', -8)
      .attr('width', barWidth / steps + 0.5)
      .attr('height', 8)
      .attr('fill', colourOfD(k / (steps - 1)));
  }
  legend.append('text').attr('x', 0).attr('y', 0).text('D');
  legend.append('text').attr('x', 20).attr('y', 12).text('0');
  legend.append('text').attr('x', 20 + barWidth / 2).attr('y', 12).attr('text-anchor', 'middle').text('0.5');
  legend.append('text').attr('x', 20 + barWidth).attr('y', 12).attr('text-anchor', 'end').text('≥ 1');
  const key = legend.append('g').attr('transform', `translate(${barWidth + 60},-4)`);
  key.append('path').attr('d', symbol().type(symbolTriangle).size(50)()).attr('class', 'legend-mark');
  key.append('text').attr('x', 8).attr('y', 4).text('pre-perihelion');
  key.append('path').attr('transform', 'translate(110,0)').attr('d', symbol().type(symbolCircle).size(50)()).attr('class', 'legend-mark');
  key.append('text').attr('x', 118).attr('y', 4).text('post-perihelion');
  key.append('circle').attr('class', 'best-ring').attr('cx', 232).attr('r', 7);
  key.append('text').attr('x', 243).attr('y', 4).text('best');
  if (observed) {
    key.append('path').attr('class', 'observed legend-mark').attr('transform', 'translate(290,0)').attr('d', 'M-5,-5L5,5M-5,5L5,-5');
    key.append('text').attr('x', 299).attr('y', 4).text('observed');
  }
  return svg.node();
}
