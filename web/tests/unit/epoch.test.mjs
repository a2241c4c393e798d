// The epoch of the elements with the orbit, and the note of a year far from
// it, from the server's prediction JSON (orbit.epoch_jd, orbit.epoch_date,
// years[].far_from_epoch), in the words of predict's text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { epochNote, orbitLine } from '../../src/result.js';

const ORBIT = { q: 0.879073, e: 0.751299, peri: 221.6588, node: 250.669, incl: 13.2164, tp: 2390514.1152,
  perihelion_date: '1832-11-26.61520', epoch_jd: null, epoch_date: null };
const WITH_EPOCH = { ...ORBIT, epoch_jd: 2390520.5, epoch_date: '1832-12-03.00000' };

test('the orbit line names the epoch only when the orbit has one', () => {
  assert.equal(orbitLine(ORBIT, 2029), 'q = 0.879073 AU, e = 0.751299, ω = 221.6588°, Ω = 250.669°, ' +
    'i = 13.2164°, perihelion 1832-11-26.61520 (JD 2390514.1152); year of investigation 2029.');
  assert.match(orbitLine(WITH_EPOCH, 2029),
    /\(JD 2390514\.1152\); elements of the epoch 1832-12-03\.00000 \(JD 2390520\.5\); year of investigation 2029\.$/);
});

test('the note of a year far from the epoch, before or after it, and none otherwise', () => {
  const cases = [
    [WITH_EPOCH, { year: 2029, far_from_epoch: true },
      'The elements are of 1832, 197 years before 2029: the perturbations by the planets since then are ' +
      'not taken into account.'],
    [WITH_EPOCH, { year: 1700, far_from_epoch: true }, 'The elements are of 1832, 132 years after 1700: ' +
      'the perturbations by the planets since then are not taken into account.'],
    // No year 0: from -1 to 60 are 60 years.
    [{ ...WITH_EPOCH, epoch_date: '-0001-12-31.00000' }, { year: 60, far_from_epoch: true },
      'The elements are of -1, 60 years before 60: the perturbations by the planets since then are not ' +
      'taken into account.'],
    [WITH_EPOCH, { year: 1840, far_from_epoch: false }, ''],
    [ORBIT, { year: 2029, far_from_epoch: false }, ''],
  ];
  for (const [orbit, year, note] of cases) assert.equal(epochNote(orbit, year), note, `${year.year}`);
});
