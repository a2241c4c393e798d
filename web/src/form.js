// The form of the orbit: every value checked as it is typed against the
// range the program accepts (the ranges come from the server, the same as
// the dialogue's), the range shown beside a value refused.

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
const WHOLE = /^[+-]?\d+$/;

// The fields of the form, in order: option name, label, symbol.
export const ELEMENT_FIELDS = [
  { key: 'q', label: 'Perihelion distance', symbol: 'q' },
  { key: 'e', label: 'Eccentricity', symbol: 'e' },
  { key: 'peri', label: 'Argument of perihelion', symbol: 'ω' },
  { key: 'node', label: 'Ascending node', symbol: 'Ω' },
  { key: 'incl', label: 'Inclination', symbol: 'i' },
];
export const DATE_FIELDS = [
  { key: 'perihelion', label: 'Perihelion passage (TT)', symbol: '' },
  { key: 'year', label: 'Year of investigation', symbol: '' },
  { key: 'epoch', label: 'Epoch of the elements (TT, optional)', symbol: '' },
];

// The perihelion passage as the server reads it: YYYY-MM-DD.ddddd, or
// YYYY-MM-DDThh:mm:ss (ISO 8601), both in TT; a year before year 1 with its
// sign. The text is sent as typed; the page checks only the year, month and
// day against their ranges, the server checks the rest.
const DATE = /^([+-]?\d+)-(\d{1,2})-(\d+(?:\.\d*)?|\.\d+)$/;
const ISO_DATE = /^([+-]?\d+)-(\d{2})-(\d{2})T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?$/;
export const PERIHELION_HINT = 'YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss, in TT';

export function checkPerihelion(text, ranges) {
  const t = text.trim();
  if (t === '') return { ok: false, message: `required: ${PERIHELION_HINT}` };
  const m = t.match(DATE) ?? t.match(ISO_DATE);
  if (!m) return { ok: false, message: `not a date: ${PERIHELION_HINT}` };
  const parts = [
    ['year', 'perihelion_year', m[1]],
    ['month', 'perihelion_month', m[2]],
    ['day', 'perihelion_day', m[3]],
  ];
  for (const [word, field, value] of parts) {
    const verdict = check(value, ranges.get(field));
    if (!verdict.ok) return { ok: false, message: `${word} ${verdict.message}` };
  }
  return { ok: true, value: t };
}

// The epoch of the elements, optional: a date as the perihelion's, or a
// Julian date (TT). Elements hold near their epoch; the server notes a year
// of investigation far from it.
export const EPOCH_HINT = 'YYYY-MM-DD.ddddd or a Julian date, in TT; empty when unknown';

export function checkEpoch(text, ranges) {
  const t = text.trim();
  if (t === '') return { ok: true, value: undefined };
  if (DECIMAL.test(t)) {
    const x = Number(t);
    return Number.isFinite(x) ? { ok: true, value: t } : { ok: false, message: `not a Julian date: ${EPOCH_HINT}` };
  }
  const verdict = checkPerihelion(t, ranges);
  return verdict.ok ? verdict : { ok: false, message: verdict.message.replace(PERIHELION_HINT, EPOCH_HINT) };
}

const UNITS = { AU: 'AU', degrees: '°', days: 'd', '': '' };

function inRange(x, r) {
  const above = r.lower_included ? x >= r.lower : x > r.lower;
  const below = r.upper_included ? x <= r.upper : x < r.upper;
  return above && below;
}

// The verdict on a typed value: {ok, value} or {ok: false, message}.
export function check(text, range) {
  const t = text.trim();
  if (t === '') return { ok: false, message: `required: ${range.range}` };
  if (range.integer) {
    if (!WHOLE.test(t)) return { ok: false, message: `not a whole number: ${range.range}` };
  } else if (!DECIMAL.test(t)) {
    return { ok: false, message: `not a number: ${range.range}` };
  }
  const x = Number(t);
  if (!inRange(x, range)) return { ok: false, message: `refused: ${range.range}` };
  return { ok: true, value: x };
}

export class OrbitForm {
  constructor(ranges, { elementBox, dateBox }) {
    this.ranges = new Map(ranges.map((r) => [r.field, r]));
    this.inputs = new Map();
    this.messages = new Map();
    for (const f of ELEMENT_FIELDS) this.addField(elementBox, f);
    for (const f of DATE_FIELDS) this.addField(dateBox, f);
  }

  addField(box, f) {
    const range = f.key === 'perihelion' || f.key === 'epoch' ? { unit: '' } : this.ranges.get(f.key);
    if (!range) throw new Error(`the server gives no range for ${f.key}`);
    const wrap = document.createElement('div');
    wrap.className = 'field';
    const id = `field-${f.key}`;
    const label = document.createElement('label');
    label.htmlFor = id;
    label.textContent = f.symbol ? `${f.label} ${f.symbol}` : f.label;
    const unit = UNITS[range.unit] ?? range.unit;
    if (unit) {
      const u = document.createElement('span');
      u.className = 'unit';
      u.textContent = ` [${unit}]`;
      label.append(u);
    }
    const input = document.createElement('input');
    input.type = 'text';
    input.id = id;
    input.name = f.key;
    input.inputMode = range.integer ? 'numeric' : 'decimal';
    input.spellcheck = false;
    input.setAttribute('aria-describedby', `${id}-range`);
    const message = document.createElement('p');
    message.className = 'range';
    message.id = `${id}-range`;
    message.setAttribute('aria-live', 'polite');
    if (f.key === 'perihelion') {
      input.inputMode = 'text';
      input.placeholder = '1992-12-11.99978';
      const hint = document.createElement('p');
      hint.className = 'hint';
      hint.id = `${id}-hint`;
      hint.textContent = PERIHELION_HINT;
      input.setAttribute('aria-describedby', `${id}-hint ${id}-range`);
      wrap.append(label, input, hint, message);
    } else if (f.key === 'epoch') {
      input.inputMode = 'text';
      input.placeholder = '2461000.5';
      const hint = document.createElement('p');
      hint.className = 'hint';
      hint.id = `${id}-hint`;
      hint.textContent = EPOCH_HINT;
      input.setAttribute('aria-describedby', `${id}-hint ${id}-range`);
      wrap.append(label, input, hint, message);
    }
    input.addEventListener('input', () => this.validate(f.key));
    if (!wrap.contains(message)) wrap.append(label, input, message);
    box.append(wrap);
    this.inputs.set(f.key, input);
    this.messages.set(f.key, message);
  }

  // Checks one field and shows the verdict; an empty field is not marked
  // until the form is sent.
  validate(key, { quietWhenEmpty = true } = {}) {
    const input = this.inputs.get(key);
    const message = this.messages.get(key);
    const verdict =
      key === 'perihelion'
        ? checkPerihelion(input.value, this.ranges)
        : key === 'epoch'
          ? checkEpoch(input.value, this.ranges)
          : check(input.value, this.ranges.get(key));
    const quiet = !verdict.ok && quietWhenEmpty && input.value.trim() === '';
    if (verdict.ok || quiet) {
      input.removeAttribute('aria-invalid');
      message.textContent = '';
      message.classList.remove('refused');
    } else {
      input.setAttribute('aria-invalid', 'true');
      message.textContent = verdict.message;
      message.classList.add('refused');
    }
    return verdict;
  }

  // Marks a field refused by the server, with its message; a member that is
  // no field of the form (tp) marks nothing.
  refuse(key, text) {
    const input = this.inputs.get(key);
    if (!input) return;
    input.setAttribute('aria-invalid', 'true');
    const message = this.messages.get(key);
    message.textContent = text;
    message.classList.add('refused');
  }

  // Values by field; a perihelion given by its year, month and day (as
  // examples/showers.csv gives it) is written as YYYY-MM-DD.ddddd.
  set(values) {
    const v = { ...values };
    if ('perihelion_year' in v) {
      const y = Number(v.perihelion_year);
      const day = String(v.perihelion_day).replace(/^\+/, '');
      v.perihelion = `${y < 0 ? '-' : ''}${String(Math.abs(y)).padStart(4, '0')}-${String(v.perihelion_month).padStart(2, '0')}-${/^\d(\.|$)/.test(day) ? `0${day}` : day}`;
      delete v.perihelion_year;
      delete v.perihelion_month;
      delete v.perihelion_day;
    }
    for (const [key, text] of Object.entries(v)) {
      const input = this.inputs.get(key);
      if (input) {
        input.value = text;
        this.validate(key);
      }
    }
  }

  // The options of predict, or null after marking every refused field (the
  // first one gets the focus).
  options() {
    const values = {};
    let first = null;
    for (const key of this.inputs.keys()) {
      const verdict = this.validate(key, { quietWhenEmpty: false });
      if (verdict.ok) values[key] = verdict.value;
      else if (!first) first = this.inputs.get(key);
    }
    if (first) {
      first.focus();
      return null;
    }
    return {
      q: values.q,
      e: values.e,
      peri: values.peri,
      node: values.node,
      incl: values.incl,
      // As typed: the server reads both forms of the date.
      perihelion: values.perihelion,
      year: values.year,
      // As typed, when given: a date or a Julian date.
      ...(values.epoch === undefined ? {} : { epoch: values.epoch }),
    };
  }
}
