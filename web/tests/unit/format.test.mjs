// The page's numbers against the screens': the shared table of cases
// (tests/data/rounding_cases.json, read by the C++ test of screenFixed too),
// and a sweep of pseudo-random values through both implementations, the
// screens' texts written by the C++ test program (`cli_rounding --texts`,
// named by SHOWER_ROUNDING_TEXTS).
//
//   SHOWER_ROUNDING_TEXTS=build/cli_rounding node --test web/tests/unit/
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { fixed } from '../../src/format.js';

const here = dirname(fileURLToPath(import.meta.url));
const table = JSON.parse(readFileSync(resolve(here, '../../../tests/data/rounding_cases.json'), 'utf8'));

test('every case of the shared table', () => {
  assert.ok(table.cases.length > 0);
  for (const c of table.cases) {
    assert.equal(fixed(Number(c.value), c.decimals), c.text, `${c.value} to ${c.decimals} decimals: ${c.why}`);
  }
});

test('an absent value is an empty text', () => {
  assert.equal(fixed(null, 3), '');
  assert.equal(fixed(undefined, 3), '');
});

// A small generator of its own (mulberry32), so that the sweep is the same
// on every run.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Values where rounding goes wrong: any double of a wide range of
// magnitudes; decimal texts exactly halfway at the decimals shown and their
// neighbouring doubles; 17 significant digits; values just below and above
// halfway in the 16th digit.
function sweepValues() {
  const random = generator(20260812);
  const whole = (n) => Math.floor(random() * n);
  const sign = () => (random() < 0.3 ? -1 : 1);
  const rows = [];
  for (let k = 0; k < 3000; k++) {
    const x = sign() * Math.pow(10, random() * 16 - 8) * (1 + random());
    rows.push([x, whole(7)]);
  }
  for (let k = 0; k < 3000; k++) {
    const decimals = 1 + whole(5);
    const digits = String(whole(10 ** (2 + whole(6))));
    const text = `${sign() < 0 ? '-' : ''}${digits.slice(0, -decimals) || '0'}.${digits.slice(-decimals).padStart(decimals, '0')}5`;
    const x = Number(text);
    rows.push([x, decimals]);
    // The doubles on either side.
    const step = Math.abs(x) * Number.EPSILON;
    rows.push([x + step, decimals], [x - step, decimals]);
  }
  for (let k = 0; k < 2000; k++) {
    const mantissa = String(10 ** 16 + whole(9 * 10 ** 16)).slice(0, 17);
    const exponent = whole(12) - 6;
    rows.push([sign() * Number(`${mantissa[0]}.${mantissa.slice(1)}e${exponent}`), whole(10)]);
  }
  for (let k = 0; k < 1000; k++) {
    const decimals = whole(6);
    const base = (whole(10 ** 6) + 0.5) / 10 ** decimals;
    rows.push([base, decimals], [-base, decimals]);
  }
  return rows.filter(([x]) => Number.isFinite(x));
}

test('a sweep of values gives the texts of the screens', (t) => {
  const program = process.env.SHOWER_ROUNDING_TEXTS;
  if (!program) {
    t.skip('SHOWER_ROUNDING_TEXTS names no program (CTest gives it)');
    return;
  }
  const rows = sweepValues();
  // String(x) is the shortest text that reads back as x, in JavaScript and
  // in C's strtod alike.
  const input = rows.map(([x, d]) => `${String(x)} ${d}\n`).join('');
  const run = spawnSync(program, ['--texts'], { input, encoding: 'utf8', maxBuffer: 64 << 20 });
  assert.equal(run.status, 0, run.stderr);
  const texts = run.stdout.split('\n');
  texts.pop();
  assert.equal(texts.length, rows.length);
  const differ = [];
  rows.forEach(([x, d], k) => {
    const page = fixed(x, d);
    if (page !== texts[k]) differ.push(`${String(x)} to ${d} decimals: screens ${texts[k]}, page ${page}`);
  });
  assert.deepEqual(differ.slice(0, 20), [], `${differ.length} of ${rows.length} values differ`);
});
