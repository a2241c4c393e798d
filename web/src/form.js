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
  { key: 'perihelion_year', label: 'Perihelion: year', symbol: '' },
  { key: 'perihelion_month', label: 'month', symbol: '' },
  { key: 'perihelion_day', label: 'day with fraction', symbol: '' },
  { key: 'year', label: 'Year of investigation', symbol: '' },
];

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
    const range = this.ranges.get(f.key);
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
    input.addEventListener('input', () => this.validate(f.key));
    wrap.append(label, input, message);
    box.append(wrap);
    this.inputs.set(f.key, input);
    this.messages.set(f.key, message);
  }

  // Checks one field and shows the verdict; an empty field is not marked
  // until the form is sent.
  validate(key, { quietWhenEmpty = true } = {}) {
    const input = this.inputs.get(key);
    const message = this.messages.get(key);
    const verdict = check(input.value, this.ranges.get(key));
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

  set(values) {
    for (const [key, text] of Object.entries(values)) {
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
    const pad = (n, width) => String(Math.abs(n)).padStart(width, '0');
    const y = values.perihelion_year;
    const dayText = this.inputs.get('perihelion_day').value.trim().replace(/^\+/, '');
    const day = dayText.startsWith('.') ? `0${dayText}` : dayText;
    const dayPadded = /^\d(\.|$|[eE])/.test(day) ? `0${day}` : day;
    return {
      q: values.q,
      e: values.e,
      peri: values.peri,
      node: values.node,
      incl: values.incl,
      perihelion: `${y < 0 ? '-' : ''}${pad(y, 4)}-${pad(values.perihelion_month, 2)}-${dayPadded}`,
      year: values.year,
    };
  }
}
