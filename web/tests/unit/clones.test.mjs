// The clones' fields of the orbit form and the ellipses of the sky chart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cloneMembers, ellipsePoints, DEFAULT_CLONES } from '../../src/clones.js';

test('the clones fields: sigmas in the API members, refusals naming the field', () => {
  const cases = [
    [{}, { ok: true, members: {} }],
    [{ q: '1e-3', tp: ' 2 ' }, { ok: true, members: { sigma: { q: 0.001, tp: 2 }, clones: DEFAULT_CLONES } }],
    [{ incl: '0.05', clones: '250' }, { ok: true, members: { sigma: { incl: 0.05 }, clones: 250 } }],
    [{ e: '-0.1' }, { ok: false, key: 'e' }],
    [{ node: 'abc' }, { ok: false, key: 'node' }],
    [{ clones: '100' }, { ok: false, key: 'clones' }],
    [{ q: '0.1', clones: '0' }, { ok: false, key: 'clones' }],
    [{ q: '0.1', clones: '2.5' }, { ok: false, key: 'clones' }],
  ];
  for (const [values, expected] of cases) {
    const v = cloneMembers(values);
    if (expected.ok) assert.deepEqual(v, expected, JSON.stringify(values));
    else assert.deepEqual([v.ok, v.key], [false, expected.key], JSON.stringify(values));
  }
});

// The angle between two directions [degrees], by the haversine formula.
function separation([a1, d1], [a2, d2]) {
  const r = Math.PI / 180;
  const h = Math.sin(((d2 - d1) * r) / 2) ** 2 + Math.cos(d1 * r) * Math.cos(d2 * r) * Math.sin(((a2 - a1) * r) / 2) ** 2;
  return (2 * Math.asin(Math.sqrt(h))) / r;
}

test('an ellipse keeps its axes as true angles near the poles and across alpha = 0', () => {
  for (const [alpha, delta] of [[48, 58], [359.9, 10], [0.05, -30], [200, 88], [10, -88.5]]) {
    const e = { alpha, delta, major: 2, minor: 0.5, position_angle: 30 };
    const p = ellipsePoints(e, 9);  // every 45 degrees of the parameter
    const r = p.map((x) => separation([alpha, delta], x));
    for (const [k, want] of [[0, 2], [2, 0.5], [4, 2], [6, 0.5]]) assert.ok(Math.abs(r[k] - want) < 1e-9, `${alpha},${delta}: ${r[k]}`);
    for (const x of r) assert.ok(x >= 0.5 - 1e-9 && x <= 2 + 1e-9);
    for (const [a] of p) assert.ok(Math.abs(a - alpha) < 180);
  }
});
