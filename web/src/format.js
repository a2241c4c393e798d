// Numbers as the program's screens write them (the dialogue's Fw.d editing,
// and `shower predict --format text`):
//  1. the magnitude written with 16 significant decimal digits, correctly
//     rounded from the exact binary value (a tie to the even digit, as C's
//     printf does);
//  2. that decimal string rounded to the decimals asked for, half up: a first
//     dropped digit of 5 or more rounds up (2.675 is 2.675000000000000 to 16
//     digits, so "2.68", where the binary value, 2.67499999..., would give
//     "2.67");
//  3. a minus sign only when the rounded result is not zero (-0.04 is "0.0");
//  4. a zero before the point of a magnitude below 1 ("0.057");
//  5. 40 asterisks for a text longer than the screens' widest field.
// The page never rounds the binary value itself: toFixed and
// Intl.NumberFormat would differ from the screens on values such as 0.97405.

const WIDEST = 40;

// The exact decimal expansion of a finite double's magnitude: its digits
// (no leading zero) and the position of the decimal point, the value being
// 0.digits × 10^point. Every double is m × 2^k with whole m and k, and
// m × 2^k = m × 5^-k × 10^k for k < 0, so BigInt arithmetic gives it exactly.
function exactDecimal(mag) {
  if (mag === 0) return { digits: '0', point: 1 };
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, mag);
  const bits = view.getBigUint64(0);
  const biased = Number((bits >> 52n) & 0x7ffn);
  const fraction = bits & 0xfffffffffffffn;
  // A subnormal has no hidden bit and the exponent of the smallest normal.
  const m = biased === 0 ? fraction : fraction | (1n << 52n);
  const k = (biased === 0 ? 1 : biased) - 1075;
  if (k >= 0) {
    const digits = (m << BigInt(k)).toString();
    return { digits, point: digits.length };
  }
  const digits = (m * 5n ** BigInt(-k)).toString();
  return { digits, point: digits.length + k };
}

// Adds one unit in the last place of a string of decimal digits.
function increment(n) {
  const d = n.split('');
  for (let k = d.length - 1; k >= 0; k--) {
    if (d[k] !== '9') {
      d[k] = String(Number(d[k]) + 1);
      return d.join('');
    }
    d[k] = '0';
  }
  return `1${d.join('')}`;
}

// The magnitude to 16 significant digits, ties to even (printf's "%.15e"):
// {digits (16 of them), point}.
export function sixteenDigits(mag) {
  const { digits, point } = exactDecimal(mag);
  if (mag === 0) return { digits: '0'.repeat(16), point: 1 };
  if (digits.length <= 16) return { digits: digits.padEnd(16, '0'), point };
  let kept = digits.slice(0, 16);
  const next = digits[16];
  const rest = digits.slice(17);
  const tie = next === '5' && /^0*$/.test(rest);
  const up = next > '5' || (next === '5' && !tie) || (tie && Number(kept[15]) % 2 === 1);
  let p = point;
  if (up) {
    kept = increment(kept);
    if (kept.length > 16) {
      kept = kept.slice(0, 16);
      p++;
    }
  }
  return { digits: kept, point: p };
}

// x with the given decimals, as the screens write it (see above). A value
// that is absent (null, undefined) is an empty text.
export function fixed(x, decimals) {
  if (x === null || x === undefined) return '';
  if (Number.isNaN(x)) return 'nan';
  if (!Number.isFinite(x)) return x < 0 ? '-inf' : 'inf';
  const { digits, point } = sixteenDigits(Math.abs(x));
  // The digits down to the last decimal kept: point + decimals of them.
  const keep = point + decimals;
  let n = '';
  if (keep >= digits.length) {
    n = digits + '0'.repeat(keep - digits.length);
  } else if (keep >= 0) {
    n = digits.slice(0, keep);
    if (digits[keep] >= '5') n = increment(n);
  }
  n = n.replace(/^0+/, '');
  const zero = n === '';
  n = n.padStart(decimals, '0');
  const intPart = n.slice(0, n.length - decimals);
  const fracPart = n.slice(n.length - decimals);
  const sign = x < 0 && !zero ? '-' : '';
  // The field as the screens edit it (".5", "0." without decimals), too
  // wide or not, then with its zero before the point.
  const field = `${sign}${intPart === '' && decimals === 0 ? '0' : intPart}.${fracPart}`;
  if (field.length > WIDEST) return '*'.repeat(WIDEST);
  return intPart === '' && decimals > 0 ? `${sign}0.${fracPart}` : field;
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
  // The sky of a site [degrees; the Moon's illuminated fraction].
  radiant_alt: 1,
  radiant_az: 1,
  sun_alt: 1,
  moon_alt: 1,
  moon_illum: 2,
  moon_sep: 1,
  best_alt: 1,
};

export function show(name, x) {
  return fixed(x, DECIMALS[name] ?? 3);
}
