// Numbers as the program's screens write them: rounded to a fixed number of
// decimals, a value exactly halfway rounded to the even digit (as C's printf
// does), a negative value with its sign even when it rounds to zero.

export function fixed(x, decimals) {
  if (x === null || x === undefined) return '';
  if (!Number.isFinite(x)) return String(x);
  const a = Math.abs(x);
  let s = a.toFixed(decimals);
  // toFixed rounds an exact halfway case up; the exact decimal expansion of
  // the double tells whether it is one.
  const full = a.toFixed(100);
  const point = full.indexOf('.');
  const rest = full.slice(point + 1 + decimals);
  if (/^50*$/.test(rest)) {
    const truncated = full.slice(0, decimals > 0 ? point + 1 + decimals : point);
    const last = truncated.replace('.', '').slice(-1);
    if (Number(last) % 2 === 0) s = truncated;
  }
  return x < 0 || Object.is(x, -0) ? `-${s}` : s;
}

// The decimals of each quantity on the screens.
export const DECIMALS = {
  alpha: 1,
  delta: 1,
  vg: 2,
  vh: 2,
  solar_longitude: 1,
  d: 3,
  q: 4,
  e: 4,
  peri: 1,
  node: 1,
  incl: 1,
  min_dist: 4,
  dist: 3,
  dt: 1,
  true_anomaly: 1,
  max_jd: 2,
  t_jd: 2,
};

export function show(name, x) {
  return fixed(x, DECIMALS[name] ?? 3);
}
