// The sky of an observer's site: the site's fields (and the browser's
// position, asked for only when the button is pressed and sent to nothing
// but the server the page came from), the night around a maximum in words as
// `shower predict --site` says it, and the chart of the night: the altitudes
// of the radiant, the Sun and the Moon against UTC, daylight and twilight
// shaded, the maximum marked.
import { axisBottom, axisLeft, line, scaleLinear, scaleUtc, select, utcFormat } from 'd3';

// The site's fields of the records, in their order after max_utc.
export const SITE_FIELDS = ['radiant_alt', 'radiant_az', 'sun_alt', 'moon_alt', 'moon_illum', 'moon_sep',
  'dark_start_utc', 'dark_end_utc', 'best_utc', 'best_alt'];

// The ranges the program accepts (a longitude of -360 to 360 degrees is
// brought to (-180, 180] by the server).
const SITE_RANGES = {
  lat: { lower: -90, upper: 90, words: 'latitude', range: '-90 to 90 degrees (north positive)' },
  lon: { lower: -360, upper: 360, words: 'longitude', range: '-360 to 360 degrees (east positive)' },
  height: { lower: -400, upper: 9000, words: 'height', range: '-400 to 9000 m' },
};
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

// The site of the fields' texts: {ok: true, site: null} when latitude and
// longitude are both empty, {ok: true, site: {lat, lon, height}} (numbers),
// or {ok: false, field, message}.
export function checkSite({ lat = '', lon = '', height = '' }) {
  const texts = { lat: lat.trim(), lon: lon.trim(), height: height.trim() };
  if (texts.lat === '' && texts.lon === '' && texts.height === '') return { ok: true, site: null };
  const site = {};
  for (const key of ['lat', 'lon', 'height']) {
    const r = SITE_RANGES[key];
    const t = texts[key];
    if (t === '' && key === 'height') {
      site.height = 0;
      continue;
    }
    if (t === '') return { ok: false, field: key, message: `required for a site: ${r.range}` };
    if (!DECIMAL.test(t)) return { ok: false, field: key, message: `not a number: ${r.range}` };
    const x = Number(t);
    if (!(x >= r.lower && x <= r.upper)) return { ok: false, field: key, message: `refused: ${r.range}` };
    site[key] = x;
  }
  return { ok: true, site };
}

// The eight points of the compass of an azimuth [degrees from north
// through east], as the command line names them.
const POINTS = ['north', 'north-east', 'east', 'south-east', 'south', 'south-west', 'west', 'north-west'];
export function compass(az) {
  const a = (az + 22.5) % 360;
  return POINTS[Math.floor((a < 0 ? a + 360 : a) / 45) % 8];
}

// Whole degrees, "0°" for a value that rounds to minus zero.
function degrees(x) {
  const t = x.toFixed(0);
  return `${t === '-0' ? '0' : t}°`;
}
const clock = (utc) => utc.slice(11, 16);
const percent = (f) => `${(100 * f).toFixed(0)}%`;

export const DARKNESS_LIMIT = { nautical: -12, astronomical: -18 };

// What the site sees of an arc's maximum in words, as the command line's
// text: "Post-perihelion arc (method P): at the maximum, 10:28 UTC (...),
// the radiant is 40° up in the north-west but it is daylight or twilight
// (...); the dark hours 19:45–03:05 UTC have the radiant from ...".
export function nightInWords(arcTitle, v, maxUtc, darkness) {
  let s = `${arcTitle} (method ${v.method}): at the maximum, ${clock(maxUtc)} UTC (${maxUtc}), the radiant is `;
  const up = v.radiant_alt > 0;
  s += up ? `${degrees(v.radiant_alt)} up in the ${compass(v.radiant_az)}` : `${degrees(-v.radiant_alt)} below the horizon`;
  if (v.sun_alt >= DARKNESS_LIMIT[darkness]) s += up ? ' but it is daylight or twilight' : ', in daylight or twilight';
  else s += ', in the dark';
  s += ` (the Sun at ${degrees(v.sun_alt)}, the Moon ${percent(v.moon_illum)} lit at ${degrees(v.moon_alt)})`;
  if (v.night_kind === 'midnight-sun') return `${s}; ${v.dark_reason}.`;
  const span = v.night_kind === 'dark'
    ? `the dark hours ${clock(v.dark_start_utc)}\u2013${clock(v.dark_end_utc)} UTC`
    : `${v.dark_reason}: the 24 hours around it`;
  const moon = v.moon_highest < 0 ? 'below the horizon' : v.moon_lowest > 0 ? 'above the horizon' : 'up part of the time';
  return `${s}; ${span} have the radiant from ${degrees(v.radiant_lowest)} to ${degrees(v.best_alt)} (highest at ` +
    `${clock(v.best_utc)} UTC, factor sin h ${v.best_factor.toFixed(2)}), the Moon ${percent(v.dark_moon_illum)} lit and ${moon}.`;
}

const MARGIN = { top: 12, right: 16, bottom: 58, left: 46 };
const HEIGHT = 280;
const SERIES = [
  { key: 'radiant_alt', label: 'radiant', cls: 'vis-radiant' },
  { key: 'sun_alt', label: 'Sun', cls: 'vis-sun' },
  { key: 'moon_alt', label: 'Moon', cls: 'vis-moon' },
];

// The chart of the night of a visibility (its night table): altitude
// [degrees] against UTC; daylight (the Sun above the horizon) and twilight
// (the Sun above the darkness limit) shaded, the maximum a dashed line.
export function drawVisibility(container, v, maxUtc, darkness) {
  const steps = v.night.map((n) => ({ ...n, t: new Date(n.utc) }));
  const width = Math.max(320, container.clientWidth || 640);
  const svg = select(container).selectAll('svg').data([null]).join('svg');
  svg.selectAll('*').remove();
  svg.attr('viewBox', `0 0 ${width} ${HEIGHT}`).attr('width', width).attr('height', HEIGHT)
    .attr('class', 'visibility-chart').attr('role', 'img')
    .attr('aria-label', `altitudes of the radiant, the Sun and the Moon from ${steps[0]?.utc} to ${steps.at(-1)?.utc}`);
  if (steps.length < 2) return svg.node();
  const x = scaleUtc().domain([steps[0].t, steps.at(-1).t]).range([MARGIN.left, width - MARGIN.right]);
  const y = scaleLinear().domain([-90, 90]).range([HEIGHT - MARGIN.bottom, MARGIN.top]);
  const limit = DARKNESS_LIMIT[darkness];
  // Each step's span shaded by the Sun's altitude at its start.
  const shade = svg.append('g').attr('class', 'vis-shade');
  for (let k = 0; k + 1 < steps.length; k++) {
    const sun = steps[k].sun_alt;
    const kind = sun > 0 ? 'vis-day' : sun >= limit ? 'vis-twilight' : null;
    if (!kind) continue;
    shade.append('rect').attr('class', kind).attr('x', x(steps[k].t)).attr('width', x(steps[k + 1].t) - x(steps[k].t) + 0.5)
      .attr('y', MARGIN.top).attr('height', HEIGHT - MARGIN.bottom - MARGIN.top);
  }
  const hours = Math.max(1, Math.round((steps.at(-1).t - steps[0].t) / 3.6e6 / Math.max(2, Math.floor(width / 70))));
  svg.append('g').attr('class', 'axis').attr('transform', `translate(0,${HEIGHT - MARGIN.bottom})`)
    .call(axisBottom(x).ticks(Math.max(2, Math.floor(width / 70))).tickFormat(utcFormat(hours >= 6 ? '%d %H:%M' : '%H:%M')));
  svg.append('g').attr('class', 'axis').attr('transform', `translate(${MARGIN.left},0)`)
    .call(axisLeft(y).tickValues([-90, -60, -30, 0, 30, 60, 90]));
  svg.append('text').attr('class', 'axis-title').attr('x', width / 2).attr('y', HEIGHT - MARGIN.bottom + 32)
    .attr('text-anchor', 'middle').text('UTC');
  svg.append('text').attr('class', 'axis-title').attr('transform', `translate(12,${y(0)}) rotate(-90)`)
    .attr('text-anchor', 'middle').text('altitude [°]');
  svg.append('line').attr('class', 'vis-horizon').attr('x1', MARGIN.left).attr('x2', width - MARGIN.right)
    .attr('y1', y(0)).attr('y2', y(0));
  for (const s of SERIES) {
    svg.append('path').attr('class', `vis-line ${s.cls}`).attr('data-series', s.label)
      .attr('d', line().x((n) => x(n.t)).y((n) => y(n[s.key]))(steps));
  }
  const max = new Date(maxUtc);
  const mx = x(max);
  const mark = svg.append('g').attr('class', 'vis-maximum').attr('data-utc', maxUtc);
  mark.append('line').attr('x1', mx).attr('x2', mx).attr('y1', MARGIN.top).attr('y2', HEIGHT - MARGIN.bottom);
  // The label on the side of the line with room for it.
  const right = mx < width - MARGIN.right - 130;
  mark.append('text').attr('x', right ? mx + 4 : mx - 4).attr('y', MARGIN.top + 12)
    .attr('text-anchor', right ? 'start' : 'end').text(`maximum ${clock(maxUtc)} UTC`);
  mark.append('title').text(`the maximum, ${maxUtc}`);
  // The legend, below the axis.
  const legend = svg.append('g').attr('class', 'legend').attr('transform', `translate(${MARGIN.left},${HEIGHT - 10})`);
  let at = 0;
  for (const s of SERIES) {
    legend.append('line').attr('class', `vis-line ${s.cls}`).attr('x1', at).attr('x2', at + 18).attr('y1', -4).attr('y2', -4);
    legend.append('text').attr('x', at + 22).attr('y', 0).text(s.label);
    at += 32 + 7 * s.label.length;
  }
  for (const [cls, label] of [['vis-day', 'daylight'], ['vis-twilight', 'twilight']]) {
    legend.append('rect').attr('class', cls).attr('x', at).attr('y', -10).attr('width', 14).attr('height', 10);
    legend.append('text').attr('x', at + 18).attr('y', 0).text(label);
    at += 26 + 7 * label.length;
  }
  return svg.node();
}

// The site's fields: latitude, longitude, height and darkness, and the
// button that asks the browser for its position.
export class SiteForm {
  constructor({ box, locate, status, geolocation }) {
    this.inputs = new Map();
    this.messages = new Map();
    this.status = status;
    this.geolocation = geolocation;
    const labels = { lat: 'Latitude [°, north +]', lon: 'Longitude [°, east +]', height: 'Height [m]' };
    for (const key of ['lat', 'lon', 'height']) {
      const wrap = document.createElement('div');
      wrap.className = 'field';
      const label = document.createElement('label');
      label.htmlFor = `site-${key}`;
      label.textContent = labels[key];
      const input = document.createElement('input');
      input.type = 'text';
      input.id = `site-${key}`;
      input.inputMode = 'decimal';
      input.spellcheck = false;
      input.placeholder = key === 'height' ? '0' : '';
      input.setAttribute('aria-describedby', `site-${key}-range`);
      const message = document.createElement('p');
      message.className = 'range';
      message.id = `site-${key}-range`;
      message.setAttribute('aria-live', 'polite');
      input.addEventListener('input', () => this.check());
      wrap.append(label, input, message);
      box.append(wrap);
      this.inputs.set(key, input);
      this.messages.set(key, message);
    }
    const wrap = document.createElement('div');
    wrap.className = 'field';
    const label = document.createElement('label');
    label.htmlFor = 'site-darkness';
    label.textContent = 'Darkness';
    this.darkness = document.createElement('select');
    this.darkness.id = 'site-darkness';
    for (const [value, text] of [['nautical', 'nautical: the Sun below −12°'], ['astronomical', 'astronomical: below −18°']]) {
      const o = document.createElement('option');
      o.value = value;
      o.textContent = text;
      this.darkness.append(o);
    }
    wrap.append(label, this.darkness);
    box.append(wrap);
    locate.addEventListener('click', () => this.locate());
  }

  // Checks the fields and marks the one refused: checkSite's verdict.
  check() {
    const verdict = checkSite(Object.fromEntries([...this.inputs].map(([k, i]) => [k, i.value])));
    for (const [key, input] of this.inputs) {
      const refused = !verdict.ok && verdict.field === key;
      input.toggleAttribute('aria-invalid', refused);
      this.messages.get(key).textContent = refused ? verdict.message : '';
      this.messages.get(key).classList.toggle('refused', refused);
    }
    return verdict;
  }

  // The site's members of a prediction (with the night's table), or {}.
  predictMembers() {
    const v = this.check();
    if (!v.ok || !v.site) return v.ok ? {} : null;
    return { site: v.site, darkness: this.darkness.value, night: true };
  }

  // The site's parameters of a scan, or {}; null when refused.
  scanParams() {
    const v = this.check();
    if (!v.ok) return null;
    if (!v.site) return {};
    return { lat: String(v.site.lat), lon: String(v.site.lon), height: String(v.site.height), darkness: this.darkness.value };
  }

  // Asks the browser for its position and fills the fields with it; says
  // why when it is refused or not to be had.
  locate() {
    const say = (text, error = false) => {
      this.status.textContent = text;
      this.status.classList.toggle('error', error);
    };
    if (!this.geolocation) {
      say('This browser gives no position: type the latitude and longitude.', true);
      return;
    }
    say('Asking the browser for the position…');
    this.geolocation.getCurrentPosition(
      (p) => {
        const { latitude, longitude, altitude } = p.coords;
        this.inputs.get('lat').value = latitude.toFixed(4);
        this.inputs.get('lon').value = longitude.toFixed(4);
        this.inputs.get('height').value = Number.isFinite(altitude) && altitude !== null ? altitude.toFixed(0) : '';
        this.check();
        say(`The browser's position: latitude ${latitude.toFixed(4)}°, longitude ${longitude.toFixed(4)}°` +
          `${Number.isFinite(altitude) && altitude !== null ? `, height ${altitude.toFixed(0)} m` : ''} ` +
          '(sent to nothing but this program\u2019s server).');
      },
      (e) => {
        const why = e.code === 1 ? 'the position was refused (permission denied)'
          : e.code === 3 ? 'no position came in time' : 'the position is not available';
        say(`The browser gave no position: ${why}. Type the latitude and longitude.`, true);
      },
      { enableHighAccuracy: false, timeout: 15000, maximumAge: 600000 },
    );
  }
}
