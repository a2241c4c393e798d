// The words of the known shower beside the best method, and the observed
// radiant of the shower matched that the sky chart marks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { matchDetail, matchedObserved, matchLabel } from '../../src/match.js';

const perseids = {
  iau_no: 7, iau_code: 'PER', iau_name: 'Perseids', iau_status: 'established', ad_no: 1,
  match_dsh: 0.044, match_sep: 1.377, match_dlambda: 0.8, match_dvg: 0.03,
  obs_alpha: 48.33, obs_delta: 57.96, obs_solar_longitude: 140.19, obs_vg: 59.38,
};
const byRadiant = { ...perseids, iau_no: 100, iau_code: 'XYZ', iau_name: 'Xids', iau_status: 'working list',
  ad_no: 0, match_dsh: null, obs_alpha: 10, obs_delta: -5 };

test('the label: the best match, no known shower, or nothing without a match list', () => {
  assert.equal(matchLabel({ match: [perseids] }), 'looks like 7/PER, the Perseids (established)');
  assert.equal(matchLabel({ match: [] }), 'no known shower');
  assert.equal(matchLabel({ best: null }), null);
  assert.equal(matchDetail(perseids), 'D_SH 0.04, radiant 1.4° away (IAU MDC solution 1)');
  assert.equal(matchDetail(byRadiant), 'radiant 1.4° away (IAU MDC solution 0)');
});

test('the observed radiant: of the arc with the smaller D among those matched', () => {
  const arc = (d, match) => ({ best: { method: 'P', d }, match });
  assert.deepEqual(matchedObserved({ pre: arc(0.7, []), post: arc(0.001, [perseids]) }),
    { alpha: 48.33, delta: 57.96, label: 'Perseids (7/PER)' });
  assert.deepEqual(matchedObserved({ pre: arc(0.01, [byRadiant]), post: arc(0.02, [perseids]) }),
    { alpha: 10, delta: -5, label: 'Xids (100/XYZ)' });
  // A solution without a radiant is not drawn; no match, no mark.
  assert.equal(matchedObserved({ pre: arc(0.01, [{ ...byRadiant, obs_alpha: null }]), post: arc(0.1, []) }), null);
  assert.equal(matchedObserved({ pre: { best: null }, post: { best: null } }), null);
});
