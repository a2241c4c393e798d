// The optional epoch of the orbit form: empty (unknown), a Julian date or a
// date as the perihelion's; anything else is refused with its hint.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EPOCH_HINT, checkEpoch } from '../../src/form.js';

// Ranges in the shape the server's /api/ranges gives them (only those a
// date is checked against).
const range = (field, lower, upper, upperIncluded, integer) => [field, {
  field, lower, upper, lower_included: true, upper_included: upperIncluded, integer, range: `${lower} to ${upper}`,
}];
const RANGES = new Map([
  range('perihelion_year', -9999, 9999, true, true),
  range('perihelion_month', 1, 12, true, true),
  range('perihelion_day', 1, 32, false, false),
]);

test('the epoch: optional, a Julian date or a date', () => {
  const cases = [
    ['', { ok: true, value: undefined }],
    ['   ', { ok: true, value: undefined }],
    ['2390520.5', { ok: true, value: '2390520.5' }],
    [' 2461041.5 ', { ok: true, value: '2461041.5' }],
    ['1832-12-03.00000', { ok: true, value: '1832-12-03.00000' }],
    ['2026-01-01T00:00', { ok: true, value: '2026-01-01T00:00' }],
    ['yesterday', { ok: false, message: `not a date: ${EPOCH_HINT}` }],
    ['2026-13-01', { ok: false, message: 'month refused: 1 to 12' }],
  ];
  for (const [text, verdict] of cases) assert.deepEqual(checkEpoch(text, RANGES), verdict, text);
});
