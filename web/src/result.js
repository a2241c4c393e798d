// The prediction as tables: the six methods for each arc (the best one
// marked, a method that does not apply or was stopped said in words), and
// the approach of each arc to the Earth's orbit.
import { matchDetail, matchLabel } from './match.js';
import { show, fixed } from './format.js';
import { el } from './dom.js';

export const ARCS = [
  { key: 'pre', title: 'Pre-perihelion arc', sign: '-' },
  { key: 'post', title: 'Post-perihelion arc', sign: '+' },
];

const COLUMNS = [
  { key: 'solar_longitude', head: 'L [°]', title: 'solar longitude of the maximum' },
  { key: 'max_date', head: 'maximum (TT)', title: 'date of the maximum, Terrestrial Time' },
  { key: 'max_utc', head: 'maximum (UTC)', title: 'the maximum in Coordinated Universal Time' },
  { key: 'alpha', head: 'α [°]', title: 'right ascension of the radiant, equinox 2000.0' },
  { key: 'delta', head: 'δ [°]', title: 'declination of the radiant, equinox 2000.0' },
  { key: 'vg', head: 'Vg [km/s]', title: 'geocentric speed' },
  { key: 'vh', head: 'Vh [km/s]', title: 'heliocentric speed' },
  { key: 'd', head: 'D', title: 'D-discriminant between the parent orbit and the fitted one' },
  { key: 'q', head: 'q [AU]', title: 'perihelion distance of the fitted orbit' },
  { key: 'e', head: 'e', title: 'eccentricity of the fitted orbit' },
  { key: 'peri', head: 'ω [°]', title: 'argument of perihelion of the fitted orbit' },
  { key: 'node', head: 'Ω [°]', title: 'ascending node of the fitted orbit' },
  { key: 'incl', head: 'i [°]', title: 'inclination of the fitted orbit' },
];

function numberCell(key, value) {
  if (typeof value === 'string') return el('td', { text: value, 'data-key': key });
  return el('td', { class: 'num', text: show(key, value), 'data-key': key, 'data-value': String(value) });
}

function methodTable(arc, data) {
  const table = el('table', { class: 'methods', 'data-arc': arc.key });
  table.append(el('caption', { text: `${arc.title}: the six methods` }));
  const head = el('tr');
  head.append(el('th', { scope: 'col', text: 'method' }));
  for (const c of COLUMNS) {
    head.append(el('th', { scope: 'col', title: c.title, class: c.key.startsWith('max_') ? '' : 'num', text: c.head }));
  }
  table.append(el('thead', {}, head));
  const body = el('tbody');
  for (const m of data.methods) {
    const best = data.best && data.best.method === m.method;
    const row = el('tr', { 'data-method': m.method, 'data-status': m.status });
    if (best) row.className = 'best';
    const name = el('th', { scope: 'row' });
    name.append(`${m.method} `, el('span', { class: 'method-name', text: m.name }));
    if (best) name.append(' ', el('span', { class: 'best-mark', text: '★ best' }));
    const known = best ? matchLabel(data) : null;
    if (known) {
      const title = data.match.length ? matchDetail(data.match[0]) : 'none of the IAU MDC list of showers matches';
      name.append(' ', el('span', { class: 'match-mark', title, text: known }));
    }
    row.append(name);
    if (m.status === 'ok') {
      for (const c of COLUMNS) row.append(numberCell(c.key, m[c.key]));
    } else {
      const words = m.status === 'stopped' ? `stopped: ${m.message}` : 'not applicable to this arc';
      row.append(el('td', { class: 'words', colspan: String(COLUMNS.length), text: words }));
    }
    body.append(row);
  }
  table.append(body);
  return table;
}

function bestLine(data) {
  if (!data.best) return 'No method applies to this arc.';
  return `Best method: ${data.best.method} (${data.best.name}), D = ${show('d', data.best.d)}.`;
}

function approachLine(data) {
  const a = data.approach;
  if (!a) return 'No approach of this arc to the Earth\u2019s orbit is recorded: its nearest point lies on the other arc.';
  let timing;
  if (a.dt === null) {
    timing = 'never passes the arc\u2019s nearest point, which lies beyond the asymptote of the hyperbola';
  } else if (a.dt >= 0) {
    timing = `passed the arc\u2019s nearest point ${fixed(a.dt, 1)} days before`;
  } else {
    timing = `passes the arc\u2019s nearest point ${fixed(-a.dt, 1)} days later`;
  }
  return (
    `Nearest approach to the Earth\u2019s orbit: ${show('min_dist', a.min_dist)} AU, at true anomaly ` +
    `${show('true_anomaly', a.true_anomaly)}°; the Earth passes that point on ${a.date} (JD ${show('t_jd', a.t_jd)}), ` +
    `when the parent is ${show('dist', a.dist)} AU from the Earth and ${timing}.`
  );
}

export function renderResult(container, year) {
  container.replaceChildren();
  for (const arc of ARCS) {
    const data = year[arc.key];
    const section = el('section', { class: 'arc', 'data-arc': arc.key });
    section.append(el('h3', { text: arc.title }));
    section.append(el('p', { class: 'best-line', text: bestLine(data) }));
    section.append(el('p', { class: 'approach', text: approachLine(data) }));
    section.append(el('div', { class: 'table-wrap', tabindex: '0' }, methodTable(arc, data)));
    container.append(section);
  }
}

export function orbitLine(orbit, year) {
  const epochDate = orbit.epoch_date ? `${orbit.epoch_date} ` : '';
  const epoch = orbit.epoch_jd == null ? '' : `; elements of the epoch ${epochDate}(JD ${orbit.epoch_jd})`;
  return (
    `q = ${orbit.q} AU, e = ${orbit.e}, ω = ${orbit.peri}°, Ω = ${orbit.node}°, i = ${orbit.incl}°, ` +
    `perihelion ${orbit.perihelion_date} (JD ${orbit.tp})${epoch}; year of investigation ${year}.`
  );
}

// The astronomers' count of years, with a year 0: the calendar's -1 is 0.
function astronomical(y) {
  return y < 0 ? y + 1 : y;
}

// The note of a year far from the epoch of the elements, as the server
// judges it (far_from_epoch: more than 50 years and more than one orbital
// period apart), in the words of predict's text; empty otherwise.
export function epochNote(orbit, year) {
  if (!year.far_from_epoch || !orbit.epoch_date) return '';
  const epochYear = parseInt(orbit.epoch_date, 10);
  const apart = astronomical(year.year) - astronomical(epochYear);
  return (
    `The elements are of ${epochYear}, ${Math.abs(apart)} years ${apart < 0 ? 'after' : 'before'} ` +
    `${year.year}: the perturbations by the planets since then are not taken into account.`
  );
}
