// The pure parts of the page's charts and scan: labels of coincident points
// combined, one point per object, the colours of D, the time left.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { interpolateViridis } from 'd3';
import { colourScale, groupLabels } from '../../src/sky.js';
import { bestOfEachObject, duration, timeLeft } from '../../src/catalogue.js';

test('labels of points on one spot are combined, others kept apart', () => {
  const groups = groupLabels([
    { px: 100, py: 50, label: 'Q+' },
    { px: 103, py: 52, label: 'B+' },
    { px: 100, py: 58, label: '-W' },
    { px: 200, py: 50, label: '-H' },
    { px: 300, py: 50, label: '' },
  ]);
  assert.deepEqual(groups.map((g) => g.text), ['Q+ B+ -W', '-H']);
});

test('one point per object: its record of the smallest D with a radiant', () => {
  const r = (name, year, d, alpha = 10) => ({ name, year, d, alpha, delta: 5 });
  const best = bestOfEachObject([r('A', 2026, 0.2), r('A', 2027, 0.1), r('B', 2026, 0.3), r('A', 2028, 0.05, null), r('C', 2026, null)]);
  assert.deepEqual(best.map((x) => [x.name, x.year]), [['A', 2027], ['B', 2026]]);
});

test('D = 0 at the yellow end of viridis, the largest D at the purple end', () => {
  for (const maxD of [0.25, 1]) {
    const c = colourScale(maxD);
    assert.equal(c(0), interpolateViridis(1));
    assert.equal(c(maxD), interpolateViridis(0));
    assert.equal(c(2 * maxD), interpolateViridis(0), 'beyond the largest D: clamped');
  }
});

test('the time left from the rate so far', () => {
  for (const [done, total, elapsed, left] of [
    [100, 400, 2, 6],
    [0, 400, 2, null],
    [400, 400, 2, null],
    [10, 400, 0.1, null],
  ]) {
    assert.equal(timeLeft(done, total, elapsed), left, `${done} of ${total} in ${elapsed} s`);
  }
  assert.deepEqual([duration(6), duration(75.4), duration(3725)], ['0:06', '1:15', '1:02:05']);
});
