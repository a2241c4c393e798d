// The example showers of examples/showers.csv, built into the page: each
// with its parent's orbit (as the file writes the numbers) and the observed
// radiant.
import text from '../../examples/showers.csv?raw';
import { splitFields } from './csv.js';

function parse(csv) {
  const lines = csv.split(/\r?\n/).filter((line) => line.trim() !== '');
  const header = splitFields(lines[0]);
  const column = (name) => {
    const k = header.indexOf(name);
    if (k < 0) throw new Error(`examples/showers.csv has no column ${name}`);
    return k;
  };
  const c = {
    code: column('shower_code'),
    name: column('shower_name'),
    parent: column('parent'),
    q: column('q'),
    e: column('e'),
    peri: column('w'),
    node: column('node'),
    incl: column('i'),
    year: column('peri_year'),
    month: column('peri_month'),
    day: column('peri_day'),
    L: column('obs_L'),
    ra: column('obs_ra'),
    dec: column('obs_dec'),
    vg: column('obs_vg'),
  };
  return lines.slice(1).map((line) => {
    const f = splitFields(line);
    return {
      code: f[c.code],
      name: f[c.name],
      parent: f[c.parent],
      values: {
        q: f[c.q],
        e: f[c.e],
        peri: f[c.peri],
        node: f[c.node],
        incl: f[c.incl],
        perihelion_year: f[c.year],
        perihelion_month: f[c.month],
        perihelion_day: f[c.day],
      },
      observed: {
        alpha: Number(f[c.ra]),
        delta: Number(f[c.dec]),
        vg: Number(f[c.vg]),
        solar_longitude: Number(f[c.L]),
      },
    };
  });
}

export const examples = parse(text);
