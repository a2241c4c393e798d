// The page's download of a scan: numbers laid out as the records of
// `shower scan` lay them out (the C++ test program `cli_rounding
// --record-numbers`, named by SHOWER_ROUNDING_TEXTS, writes them), and the
// CSV of records with text that CSV must quote.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { csvParseRows } from 'd3';
import { FIELDS, neutralised, recordNumber, recordsCsv } from '../../src/records.js';

// Doubles of every magnitude, from their bits (the same on every run), and
// the edges of the switch between fixed and exponent notation.
function values() {
  const out = [0, -0, 1, -1, 2451545, 1e15, 1e16, 9999999999999998, 0.0001, 0.00009999999999999999, 1e-5, 5e-324,
    1.7976931348623157e308, 123456789012345680, 0.1, 100];
  const view = new DataView(new ArrayBuffer(8));
  let state = 0x2545f4914f6cdd1dn;
  for (let k = 0; k < 5000; k++) {
    // xorshift64
    state ^= (state << 13n) & 0xffffffffffffffffn;
    state ^= state >> 7n;
    state ^= (state << 17n) & 0xffffffffffffffffn;
    view.setBigUint64(0, state);
    const x = view.getFloat64(0);
    if (Number.isFinite(x)) out.push(x);
    // Also magnitudes of the records' quantities.
    out.push(Number(((Number(state % 1000000n) - 500000) * 10 ** (Number(state % 24n) - 12)).toPrecision(1 + Number(state % 17n))));
  }
  return out.filter((x) => Number.isFinite(x));
}

test('numbers are written as the records write them', (t) => {
  const program = process.env.SHOWER_ROUNDING_TEXTS;
  if (!program) {
    t.skip('SHOWER_ROUNDING_TEXTS names no program (CTest gives it)');
    return;
  }
  const xs = values();
  // A value reaches the program as the shortest text that reads back as it
  // (-0 keeps its sign).
  const input = xs.map((x) => `${Object.is(x, -0) ? '-0' : String(x)}\n`).join('');
  const run = spawnSync(program, ['--record-numbers'], { input, encoding: 'utf8', maxBuffer: 64 << 20 });
  assert.equal(run.status, 0, run.stderr);
  const texts = run.stdout.split('\n');
  texts.pop();
  assert.equal(texts.length, xs.length);
  const differ = xs.map((x, k) => [String(x), texts[k], recordNumber(x)]).filter(([, a, b]) => a !== b);
  assert.deepEqual(differ.slice(0, 20), [], `${differ.length} of ${xs.length} numbers differ`);
});

test('the CSV of records: header, empty absent values, text quoted where CSV needs it', () => {
  const record = Object.fromEntries(FIELDS.map((f) => [f, null]));
  const rows = [
    { ...record, name: 'C/2020 F3 (NEOWISE)', year: 2026, arc: 'pre', method: 'P', d: 0.5, status: 'ok' },
    { ...record, name: 'A "quoted", named one', year: -44, arc: 'post', status: 'stopped: a, b' },
  ];
  const text = recordsCsv(rows);
  assert.ok(text.endsWith('\n') && !text.endsWith('\n\n'));
  const read = csvParseRows(text);
  assert.deepEqual(read[0], FIELDS);
  assert.deepEqual(read.slice(1).map((r) => [r[0], r[1], r[3], r[4], r[5], r[20]]), [
    ['C/2020 F3 (NEOWISE)', '2026', 'P', '0.5', '', 'ok'],
    ['A "quoted", named one', '-44', '', '', '', 'stopped: a, b'],
  ]);
  assert.ok(text.includes('"A ""quoted"", named one"'));
});

test('text that a spreadsheet would take as a formula gets a leading quote; other text and numbers do not', () => {
  const cases = [
    ['=HYPERLINK("http://evil.example","x")', '\'=HYPERLINK("http://evil.example","x")'],
    ['+1+2', "'+1+2"],
    ['-2+3', "'-2+3"],
    ['@SUM(A1)', "'@SUM(A1)"],
    ['\t=1', "'\t=1"],
    ['\r=1', "'\r=1"],
    ['\0=1', "'\0=1"],
    ['-0044-03-15.50', "'-0044-03-15.50"],
    ['1P/Halley', '1P/Halley'],
    ['C/2020 F3 (NEOWISE)', 'C/2020 F3 (NEOWISE)'],
    [' =1', ' =1'],
    ['a=b', 'a=b'],
    ["'=1", "'=1"],
    ['', ''],
  ];
  for (const [text, want] of cases) assert.equal(neutralised(text), want, JSON.stringify(text));

  const record = Object.fromEntries(FIELDS.map((f) => [f, null]));
  const rows = [
    { ...record, name: '=HYPERLINK("http://evil.example","x")', year: -44, arc: 'pre', method: '@', d: -0.5,
      delta: -12.25, status: 'ok' },
  ];
  const read = csvParseRows(recordsCsv(rows));
  assert.deepEqual([read[1][0], read[1][1], read[1][3], read[1][4], read[1][6]],
    ['\'=HYPERLINK("http://evil.example","x")', '-44', "'@", '-0.5', '-12.25']);
});
