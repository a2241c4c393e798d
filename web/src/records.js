// The records of a scan as `shower scan` writes them in CSV: the fields in
// their order, numbers in the program's shortest form (the shortest digits
// that read back as the same double; fixed notation for a decimal exponent
// from -4 to 15, otherwise d.ddde±XX), text quoted where CSV needs it (by
// d3-dsv's formatter) and kept from being read as a formula.
import { csvFormatRows } from 'd3';

export const FIELDS = ['name', 'year', 'arc', 'method', 'd', 'alpha', 'delta', 'vg', 'vh', 'solar_longitude',
  'max_jd', 'max_date', 'q', 'e', 'peri', 'node', 'incl', 'min_dist', 'dist', 'dt', 'status', 'epoch_jd',
  'max_utc'];

// A double as the records write it: the same digits as JavaScript's own
// shortest form, laid out as the program lays them out.
export function recordNumber(x) {
  if (Object.is(x, -0)) return '-0';
  const [mantissa, exp] = x.toExponential().split('e');
  const exponent = Number(exp);
  const negative = mantissa.startsWith('-');
  const digits = mantissa.replace('-', '').replace('.', '');
  const sign = negative ? '-' : '';
  if (exponent < -4 || exponent >= 16) {
    const e = `${exponent < 0 ? '-' : '+'}${String(Math.abs(exponent)).padStart(2, '0')}`;
    return `${sign}${digits[0]}${digits.length > 1 ? `.${digits.slice(1)}` : ''}e${e}`;
  }
  if (exponent < 0) return `${sign}0.${'0'.repeat(-exponent - 1)}${digits}`;
  const whole = digits.slice(0, exponent + 1).padEnd(exponent + 1, '0');
  const fraction = digits.slice(exponent + 1);
  return `${sign}${whole}${fraction ? `.${fraction}` : ''}`;
}

// A text that a spreadsheet opening the download would take as a formula
// (it begins with =, +, -, @, a tab, a carriage return or a NUL: an object
// named =HYPERLINK(...) in a catalogue could run it), made to read as text
// by a leading single quote, as OWASP advises against CSV injection (ASVS
// requirement 1.2.10: "special characters (including '=', '+', '-', '@',
// '\t' (tab), and '\0' (null character)) must be escaped with a single quote
// if they appear as the first character in a field value"; MITRE CWE-1236:
// "If a field starts with a formula character, prepend it with a '").
// Numbers are not text: a negative number stays a number.
export function neutralised(text) {
  return /^[=+\-@\t\r\0]/.test(text) ? `'${text}` : text;
}

function field(value) {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return recordNumber(value);
  return neutralised(String(value));
}

// The records (objects of the JSON Lines) as CSV with its header line, each
// line ended by a newline; the same bytes as scan's CSV but for a text that
// begins as a formula would, which has a leading ' here.
// fields: the columns, FIELDS and those appended (a site's).
export function recordsCsv(records, fields = FIELDS) {
  const rows = [fields, ...records.map((r) => fields.map((f) => field(r[f])))];
  return `${csvFormatRows(rows)}\n`;
}
