// Which known shower a prediction looks like: the words of the label beside
// an arc's best method, and the observed radiant of the shower matched, from
// the "match" lists of predict's JSON (the API's member match: true).

// "looks like 7/PER, the Perseids (established)", or, for an arc whose best
// method matches no shower of the list, "no known shower"; null without the
// arc's match list (a server that does not match).
export function matchLabel(arcData) {
  if (!arcData || !Array.isArray(arcData.match)) return null;
  const m = arcData.match[0];
  if (!m) return 'no known shower';
  return `looks like ${m.iau_no}/${m.iau_code}, the ${m.iau_name} (${m.iau_status})`;
}

// The words of the match's title: D_SH or the radiant's distance.
export function matchDetail(m) {
  const parts = [];
  if (m.match_dsh !== null) parts.push(`D_SH ${m.match_dsh.toFixed(2)}`);
  if (m.match_sep !== null) parts.push(`radiant ${m.match_sep.toFixed(1)}° away`);
  return `${parts.join(', ')} (IAU MDC solution ${m.ad_no})`;
}

// The observed radiant of the shower that the year's prediction matches,
// for the sky chart: of the arcs whose best method matches a shower with a
// radiant, the one whose best method has the smaller D; null when none.
export function matchedObserved(year) {
  let chosen = null;
  for (const key of ['pre', 'post']) {
    const arc = year[key];
    const m = arc && Array.isArray(arc.match) ? arc.match[0] : null;
    if (!m || m.obs_alpha === null || m.obs_delta === null) continue;
    if (chosen === null || arc.best.d < chosen.d) {
      chosen = { d: arc.best.d, alpha: m.obs_alpha, delta: m.obs_delta, label: `${m.iau_name} (${m.iau_no}/${m.iau_code})` };
    }
  }
  if (chosen === null) return null;
  return { alpha: chosen.alpha, delta: chosen.delta, label: chosen.label };
}
