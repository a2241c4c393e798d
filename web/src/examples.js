// The example showers of examples/showers.csv, built into the page: each
// with its parent's orbit (as the file writes the numbers) and the observed
// radiant.
import { csvParseRows } from 'd3';
import text from '../../examples/showers.csv?raw';

// (csvParseRows, not csvParse: the latter builds its rows with a Function
// made from text, which the page's content security policy refuses.)
function parse(csv) {
  const [header, ...lines] = csvParseRows(csv);
  const rows = lines.map((fields) => Object.fromEntries(header.map((name, k) => [name, fields[k]])));
  for (const name of ['shower_code', 'shower_name', 'parent', 'q', 'e', 'w', 'node', 'i', 'peri_year', 'peri_month',
    'peri_day', 'obs_L', 'obs_ra', 'obs_dec', 'obs_vg']) {
    if (!header.includes(name)) throw new Error(`examples/showers.csv has no column ${name}`);
  }
  return rows
    .filter((f) => (f.shower_code ?? '').trim() !== '')
    .map((f) => ({
      code: f.shower_code,
      name: f.shower_name,
      parent: f.parent,
      values: {
        q: f.q,
        e: f.e,
        peri: f.w,
        node: f.node,
        incl: f.i,
        perihelion_year: f.peri_year,
        perihelion_month: f.peri_month,
        perihelion_day: f.peri_day,
      },
      observed: {
        alpha: Number(f.obs_ra),
        delta: Number(f.obs_dec),
        vg: Number(f.obs_vg),
        solar_longitude: Number(f.obs_L),
      },
    }));
}

export const examples = parse(text);
