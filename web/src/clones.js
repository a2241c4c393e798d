// The clones of an uncertain orbit on the page: the 1-sigma fields of the
// six elements and the number of clones in the orbit form, the clones'
// summary under each arc's methods (medians, 1-sigma and 2-sigma intervals,
// the shares), and each method's 1-sigma ellipse of radiants on the sky
// chart with the cloud of the clones' radiants. The server draws and
// predicts the clones (/api/clones: the API's sigma, clones and seed); the
// page shows what it answers.
import { fixed, show } from './format.js';
import { el } from './dom.js';

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
const WHOLE = /^\d+$/;

// The sigma fields: the API's element names, labels, units.
export const SIGMA_FIELDS = [
  { key: 'q', label: 'σ q', unit: 'AU' },
  { key: 'e', label: 'σ e', unit: '' },
  { key: 'peri', label: 'σ ω', unit: '°' },
  { key: 'node', label: 'σ Ω', unit: '°' },
  { key: 'incl', label: 'σ i', unit: '°' },
  { key: 'tp', label: 'σ tp', unit: 'd' },
];
// The clones a page asks for: the server takes more, the page stays quick.
export const MAX_PAGE_CLONES = 20000;
export const DEFAULT_CLONES = 1000;

// The verdict on the clones' fields: {ok: true, members} with the API's
// members (none when every sigma is empty), or {ok: false, key, message}.
export function cloneMembers(values) {
  const sigma = {};
  for (const f of SIGMA_FIELDS) {
    const t = (values[f.key] ?? '').trim();
    if (t === '') continue;
    if (!DECIMAL.test(t)) return { ok: false, key: f.key, message: 'not a number: a sigma of 0 or more' };
    const x = Number(t);
    if (!(x >= 0) || !Number.isFinite(x)) return { ok: false, key: f.key, message: 'refused: a sigma of 0 or more' };
    sigma[f.key] = x;
  }
  const n = (values.clones ?? '').trim();
  if (Object.keys(sigma).length === 0) {
    if (n !== '') return { ok: false, key: 'clones', message: 'the clones need a sigma of an element' };
    return { ok: true, members: {} };
  }
  let clones = DEFAULT_CLONES;
  if (n !== '') {
    if (!WHOLE.test(n) || Number(n) < 1 || Number(n) > MAX_PAGE_CLONES) {
      return { ok: false, key: 'clones', message: `refused: a whole number from 1 to ${MAX_PAGE_CLONES}` };
    }
    clones = Number(n);
  }
  return { ok: true, members: { sigma, clones } };
}

// The outline of a 1-sigma ellipse {alpha, delta, major, minor,
// position_angle} [degrees] as [[alpha, delta], ...]: drawn in the plane
// tangent to the sky at its centre, where distances from the centre are
// true angles (azimuthal equidistant), and taken back to the sphere, so
// that it is right near the poles; alpha within 180 degrees of the
// centre's (below 0 or beyond 360 across alpha = 0).
export function ellipsePoints(e, count = 121) {
  const rad = Math.PI / 180;
  const pa = e.position_angle * rad;
  const a = e.major * rad;
  const b = e.minor * rad;
  const a0 = e.alpha * rad;
  const d0 = e.delta * rad;
  const points = [];
  for (let k = 0; k < count; k++) {
    const t = (2 * Math.PI * k) / (count - 1);
    const east = a * Math.cos(t) * Math.sin(pa) + b * Math.sin(t) * Math.cos(pa);
    const north = a * Math.cos(t) * Math.cos(pa) - b * Math.sin(t) * Math.sin(pa);
    const rho = Math.hypot(east, north);
    const bearing = Math.atan2(east, north);
    const sinD = Math.sin(d0) * Math.cos(rho) + Math.cos(d0) * Math.sin(rho) * Math.cos(bearing);
    const delta = Math.asin(Math.max(-1, Math.min(1, sinD)));
    const alpha = a0 + Math.atan2(Math.sin(bearing) * Math.sin(rho) * Math.cos(d0), Math.cos(rho) - Math.sin(d0) * sinD);
    points.push([alpha / rad, delta / rad]);
  }
  return points;
}

// The ellipses of a year's answer, one per arc and method that has one.
export function cloneEllipses(year) {
  const out = [];
  for (const arc of ['pre', 'post']) {
    for (const m of year[arc].methods) {
      const e = m.clones?.ellipse;
      if (e && e.alpha !== null && e.delta !== null) out.push({ arc, method: m.method, ellipse: e });
    }
  }
  return out;
}

// POST /api/clones: {ok, status, body} with {prediction, radiants}.
export async function predictClones(options) {
  const response = await fetch('/api/clones', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(options),
  });
  let body;
  try {
    body = await response.json();
  } catch {
    body = { error: `the server answered ${response.status}` };
  }
  return { ok: response.ok, status: response.status, body };
}

// Draws the clouds of the clones' radiants (radiants: one year of
// /api/clones's answer, {pre: {Q: [alpha, delta, ...], ...}, post}) and the
// ellipses on the sky chart (svg: a d3 selection, x and y its scales),
// clipped to the chart's frame, each ellipse also 360 degrees to the side
// where it crosses alpha = 0/360.
export function drawClones(svg, x, y, ellipses, radiants = null) {
  if (!ellipses.length && !radiants) return;
  const [x0, x1] = [x(360), x(0)];
  const [y0, y1] = [y(90), y(-90)];
  const id = `clones-clip-${Math.random().toString(36).slice(2)}`;
  svg.append('clipPath').attr('id', id).append('rect').attr('x', x0).attr('y', y0).attr('width', x1 - x0).attr('height', y1 - y0);
  if (radiants) {
    const clouds = svg.append('g').attr('class', 'clone-clouds').attr('clip-path', `url(#${id})`);
    for (const arc of ['pre', 'post']) {
      for (const [method, values] of Object.entries(radiants[arc] ?? {})) {
        if (!values.length) continue;
        // One path a cloud, a dot of 1.6 px a clone.
        let d = '';
        for (let k = 0; k + 1 < values.length; k += 2) d += `M${x(values[k]).toFixed(1)},${y(values[k + 1]).toFixed(1)}h1.6v1.6h-1.6Z`;
        clouds.append('path').attr('class', 'clone-cloud').attr('data-arc', arc).attr('data-method', method)
          .attr('data-count', String(values.length / 2)).attr('d', d);
      }
    }
  }
  const layer = svg.append('g').attr('class', 'clone-ellipses').attr('clip-path', `url(#${id})`);
  for (const { arc, method, ellipse } of ellipses) {
    const points = ellipsePoints(ellipse);
    for (const shift of [-360, 0, 360]) {
      const moved = points.map(([a, d]) => [a + shift, d]);
      if (shift !== 0 && !moved.some(([a]) => a >= 0 && a <= 360)) continue;
      layer
        .append('path')
        .attr('class', 'clone-ellipse')
        .attr('data-arc', arc)
        .attr('data-method', method)
        .attr('d', `M${moved.map(([a, d]) => `${x(a).toFixed(2)},${y(d).toFixed(2)}`).join('L')}Z`)
        .append('title')
        .text(`${arc === 'pre' ? `-${method}` : `${method}+`}: the clones' 1σ ellipse, ${fixed(ellipse.major, 3)}° × ${fixed(ellipse.minor, 3)}°`);
    }
  }
}

const QUANTITIES = [
  { key: 'alpha', head: 'α [°]' },
  { key: 'delta', head: 'δ [°]' },
  { key: 'vg', head: 'Vg [km/s]' },
  { key: 'solar_longitude', head: 'L [°]' },
  { key: 'max_utc', head: 'maximum (UTC)' },
  { key: 'd', head: 'D' },
];

const percent = (x) => `${(100 * x).toFixed(1)} %`;

function range(key, pair) {
  if (!pair) return '—';
  if (key === 'max_utc') return `${pair[0]} … ${pair[1]}`;
  return `${show(key, pair[0])} … ${show(key, pair[1])}`;
}

// The clones' summary of one arc: a table of each method that applies to
// some clone, its shares, and the median and intervals of each quantity.
export function cloneTable(arcTitle, data, counts) {
  const box = el('div', { class: 'clones-summary' });
  const a = data.clones;
  let line = `Clones: ${counts.kept} of ${counts.drawn} kept (seed ${counts.seed}); the arc passes within 0.01 AU for ${percent(a.within_001_share)}, within 0.05 AU for ${percent(a.within_005_share)}`;
  if (a.min_dist.median !== null) line += `; nearest approach median ${show('min_dist', a.min_dist.median)} AU, 1σ ${range('min_dist', a.min_dist.sigma1)}`;
  box.append(el('p', { class: 'clones-line', text: `${line}.` }));
  const table = el('table', { class: 'clones' });
  table.append(el('caption', { text: `${arcTitle}: the clones' medians and 1σ (16–84 %) and 2σ (2.3–97.7 %) intervals` }));
  const head = el('tr', {}, el('th', { scope: 'col', text: 'method' }), el('th', { scope: 'col', text: 'applies / best' }));
  for (const q of QUANTITIES) head.append(el('th', { scope: 'col', text: q.head }));
  table.append(el('thead', {}, head));
  const body = el('tbody');
  for (const m of data.methods) {
    const c = m.clones;
    if (!c || c.applies === 0) continue;
    const row = el('tr', { 'data-method': m.method });
    row.append(el('th', { scope: 'row', text: m.method }), el('td', { text: `${percent(c.applies_share)} / ${percent(c.best_share)}` }));
    for (const q of QUANTITIES) {
      const s = c[q.key];
      const median = q.key === 'max_utc' ? s.median : show(q.key, s.median);
      const cell = el('td', { 'data-key': q.key });
      cell.append(el('span', { class: 'median', text: median ?? '—' }), el('br'),
        el('span', { class: 'sigma1', text: `1σ ${range(q.key, s.sigma1)}` }), el('br'),
        el('span', { class: 'sigma2', text: `2σ ${range(q.key, s.sigma2)}` }));
      row.append(cell);
    }
    body.append(row);
  }
  table.append(body);
  box.append(table);
  return box;
}

// The clones' fields in the orbit form, after the fieldsets of the
// elements: their values by key, each field's refusal shown beside it.
export class CloneFields {
  constructor(form, before) {
    const set = el('fieldset', { id: 'clone-fields' });
    set.append(el('legend', { text: 'Uncertainties (1σ, optional): clones of the orbit' }));
    const fields = el('div', { class: 'fields' });
    this.inputs = new Map();
    this.messages = new Map();
    const add = (key, label, unit, placeholder) => {
      const id = `field-sigma-${key}`;
      const wrap = el('div', { class: 'field' });
      const l = el('label', { for: id, text: label });
      if (unit) l.append(el('span', { class: 'unit', text: ` [${unit}]` }));
      const input = el('input', { type: 'text', id, name: `sigma-${key}`, inputmode: 'decimal', placeholder, 'aria-describedby': `${id}-range` });
      const message = el('p', { class: 'range', id: `${id}-range`, 'aria-live': 'polite' });
      wrap.append(l, input, message);
      fields.append(wrap);
      this.inputs.set(key, input);
      this.messages.set(key, message);
    };
    for (const f of SIGMA_FIELDS) add(f.key, f.label, f.unit, '0');
    add('clones', 'clones', '', String(DEFAULT_CLONES));
    set.append(fields);
    form.insertBefore(set, before);
  }

  // The API's members of the clones, or null after marking the field refused.
  members() {
    for (const [key, m] of this.messages) {
      m.textContent = '';
      m.classList.remove('refused');
      this.inputs.get(key).removeAttribute('aria-invalid');
    }
    const values = Object.fromEntries([...this.inputs].map(([k, i]) => [k, i.value]));
    const verdict = cloneMembers(values);
    if (verdict.ok) return verdict.members;
    this.refuse(verdict.key, verdict.message);
    this.inputs.get(verdict.key).focus();
    return null;
  }

  refuse(key, text) {
    const input = this.inputs.get(key === 'sigma' ? 'q' : key);
    if (!input) return;
    input.setAttribute('aria-invalid', 'true');
    const m = this.messages.get(key === 'sigma' ? 'q' : key);
    m.textContent = text;
    m.classList.add('refused');
  }
}

// The clones' tables of a year's answer under the arcs' tables (nothing
// without clones).
export function renderClones(container, year) {
  container.replaceChildren();
  if (!year.clones) return;
  for (const [key, title] of [['pre', 'Pre-perihelion arc'], ['post', 'Post-perihelion arc']]) {
    container.append(cloneTable(title, year[key], year.clones));
  }
}
