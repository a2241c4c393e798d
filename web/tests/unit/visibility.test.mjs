// The site's fields as the page checks them before a request (the server's
// ranges: latitude -90..90, longitude -360..360, height -400..9000 m), and
// the compass points of the night's words (the command line's eight).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkSite, compass } from '../../src/visibility.js';

test('the site of the fields, each bound taken and the next value refused', () => {
  const cases = [
    [{}, { ok: true, site: null }],
    [{ lat: ' ', lon: '', height: '' }, { ok: true, site: null }],
    [{ lat: '45', lon: '10' }, { ok: true, site: { lat: 45, lon: 10, height: 0 } }],
    [{ lat: '-90', lon: '-360', height: '-400' }, { ok: true, site: { lat: -90, lon: -360, height: -400 } }],
    [{ lat: '90', lon: '360', height: '9000' }, { ok: true, site: { lat: 90, lon: 360, height: 9000 } }],
    [{ lat: '4.5e1', lon: '+180' }, { ok: true, site: { lat: 45, lon: 180, height: 0 } }],
    [{ lat: '90.0001', lon: '0' }, { ok: false, field: 'lat', message: 'refused: -90 to 90 degrees (north positive)' }],
    [{ lat: '0', lon: '-360.5' }, { ok: false, field: 'lon', message: 'refused: -360 to 360 degrees (east positive)' }],
    [{ lat: '0', lon: '0', height: '9001' }, { ok: false, field: 'height', message: 'refused: -400 to 9000 m' }],
    [{ lat: '0', lon: '0', height: '-400.5' }, { ok: false, field: 'height', message: 'refused: -400 to 9000 m' }],
    [{ lon: '10' }, { ok: false, field: 'lat', message: 'required for a site: -90 to 90 degrees (north positive)' }],
    [{ lat: '10', height: '5' }, { ok: false, field: 'lon', message: 'required for a site: -360 to 360 degrees (east positive)' }],
    [{ lat: 'north', lon: '10' }, { ok: false, field: 'lat', message: 'not a number: -90 to 90 degrees (north positive)' }],
    [{ lat: '10', lon: 'Infinity' }, { ok: false, field: 'lon', message: 'not a number: -360 to 360 degrees (east positive)' }],
  ];
  for (const [fields, verdict] of cases) assert.deepEqual(checkSite(fields), verdict, JSON.stringify(fields));
});

test('the compass point of an azimuth, each 45 degrees wide and centred on its direction', () => {
  const cases = [[0, 'north'], [22.49, 'north'], [22.5, 'north-east'], [90, 'east'], [157.4, 'south-east'],
    [180, 'south'], [247.5, 'west'], [315, 'north-west'], [337.49, 'north-west'], [337.5, 'north'], [359.99, 'north']];
  for (const [az, point] of cases) assert.equal(compass(az), point, String(az));
});
