// The catalogue: a file dropped or chosen is sent to the server, which scans
// it (every object, the best method of each arc) and streams the records of
// scan back as CSV; they are shown as they arrive, filtered by D and by the
// arc's minimum distance to the Earth's orbit, sorted by any column, drawn on
// a sky chart, and offered for download as the CSV lines received.
import { scan } from './api.js';
import { check } from './form.js';
import { show } from './format.js';
import { CsvStream } from './csv.js';
import { drawSky } from './sky.js';

const SHOWN_ROWS = 1000;
const CHART_POINTS = 3000;

const COLUMNS = [
  { key: 'name', head: 'name' },
  { key: 'year', head: 'year', numeric: true },
  { key: 'arc', head: 'arc' },
  { key: 'method', head: 'method' },
  { key: 'd', head: 'D', numeric: true },
  { key: 'alpha', head: 'α [°]', numeric: true },
  { key: 'delta', head: 'δ [°]', numeric: true },
  { key: 'vg', head: 'Vg [km/s]', numeric: true },
  { key: 'solar_longitude', head: 'L [°]', numeric: true },
  { key: 'max_date', head: 'maximum' },
  { key: 'min_dist', head: 'min. dist. [AU]', numeric: true },
  { key: 'status', head: 'status' },
];

export class CatalogueScan {
  constructor(ranges, elements) {
    this.e = elements;
    this.yearRange = ranges.find((r) => r.field === 'year');
    this.file = null;
    this.header = null;
    this.records = [];
    this.trailer = [];
    this.sort = { key: null, descending: false };
    this.controller = null;
    this.addYearFields();
    this.wireDrop();
    this.wireFilters();
    this.buildHead();
    this.e.form.addEventListener('submit', (event) => {
      event.preventDefault();
      this.start();
    });
    this.e.cancel.addEventListener('click', () => this.controller?.abort());
    this.e.download.addEventListener('click', () => this.download());
  }

  addYearFields() {
    this.years = {};
    for (const [key, label, value] of [
      ['from', 'First year', String(new Date().getFullYear())],
      ['to', 'Last year', ''],
    ]) {
      const wrap = document.createElement('div');
      wrap.className = 'field';
      const input = document.createElement('input');
      input.type = 'text';
      input.id = `scan-${key}`;
      input.inputMode = 'numeric';
      input.value = value;
      const labelEl = document.createElement('label');
      labelEl.htmlFor = input.id;
      labelEl.textContent = key === 'to' ? `${label} (empty: the first)` : label;
      const message = document.createElement('p');
      message.className = 'range';
      message.id = `${input.id}-range`;
      input.setAttribute('aria-describedby', message.id);
      input.addEventListener('input', () => this.checkYear(key));
      wrap.append(labelEl, input, message);
      this.e.fields.append(wrap);
      this.years[key] = { input, message };
    }
  }

  checkYear(key) {
    const { input, message } = this.years[key];
    if (key === 'to' && input.value.trim() === '') {
      input.removeAttribute('aria-invalid');
      message.textContent = '';
      message.classList.remove('refused');
      return { ok: true, value: null };
    }
    const verdict = check(input.value, this.yearRange);
    if (verdict.ok) input.removeAttribute('aria-invalid');
    else input.setAttribute('aria-invalid', 'true');
    message.textContent = verdict.ok ? '' : verdict.message;
    message.classList.toggle('refused', !verdict.ok);
    return verdict;
  }

  wireDrop() {
    const zone = this.e.drop;
    const chooser = this.e.chooser;
    const take = (file) => {
      if (!file) return;
      this.file = file;
      this.e.dropFile.textContent = `${file.name} (${file.size.toLocaleString('en')} bytes)`;
      this.e.button.disabled = false;
      this.start();
    };
    zone.addEventListener('click', () => chooser.click());
    zone.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        chooser.click();
      }
    });
    chooser.addEventListener('change', () => take(chooser.files[0]));
    zone.addEventListener('dragover', (event) => {
      event.preventDefault();
      zone.classList.add('over');
    });
    zone.addEventListener('dragleave', () => zone.classList.remove('over'));
    zone.addEventListener('drop', (event) => {
      event.preventDefault();
      zone.classList.remove('over');
      take(event.dataTransfer.files[0]);
    });
    // A file dropped anywhere else on the page is not opened by the browser.
    window.addEventListener('dragover', (event) => event.preventDefault());
    window.addEventListener('drop', (event) => event.preventDefault());
  }

  wireFilters() {
    const update = () => this.render();
    this.e.filterD.addEventListener('input', update);
    this.e.filterDist.addEventListener('input', update);
  }

  buildHead() {
    const row = document.createElement('tr');
    this.headCells = new Map();
    for (const c of COLUMNS) {
      const th = document.createElement('th');
      th.scope = 'col';
      if (c.numeric) th.className = 'num';
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = c.head;
      button.addEventListener('click', () => {
        this.sort = { key: c.key, descending: this.sort.key === c.key ? !this.sort.descending : false };
        this.render();
      });
      th.append(button);
      row.append(th);
      this.headCells.set(c.key, th);
    }
    this.e.table.tHead.replaceChildren(row);
  }

  async start() {
    if (!this.file) return;
    const from = this.checkYear('from');
    const to = this.checkYear('to');
    if (!from.ok || !to.ok) {
      (from.ok ? this.years.to : this.years.from).input.focus();
      return;
    }
    this.controller?.abort();
    const controller = new AbortController();
    this.controller = controller;
    this.header = null;
    this.records = [];
    this.trailer = [];
    this.expected = 0;
    this.e.status.textContent = `Scanning ${this.file.name}…`;
    this.e.status.classList.remove('error');
    this.e.progress.hidden = false;
    this.e.bar.value = 0;
    this.e.count.textContent = '';
    this.e.cancel.hidden = false;
    this.e.result.hidden = false;
    this.render();
    // While the records arrive, the progress is shown at every frame, the
    // table and the chart a few times a second.
    let framed = false;
    let rendered = 0;
    const redraw = () => {
      if (framed) return;
      framed = true;
      requestAnimationFrame((now) => {
        framed = false;
        this.progress();
        if (now - rendered > 300) {
          rendered = now;
          this.render();
        }
      });
    };
    const csv = new CsvStream((text, fields) => this.take(text, fields));
    const params = { year: from.value };
    if (to.value !== null) params.to = to.value;
    try {
      await scan(this.file, params, {
        signal: controller.signal,
        onStart: ({ objects, years }) => {
          // Without filters the scan gives one record for each arc of each
          // object and year.
          this.expected = objects * years * 2;
          this.e.bar.max = Math.max(1, this.expected);
        },
        onText: (piece) => {
          csv.push(piece);
          redraw();
        },
      });
      csv.end();
      this.finish(null);
    } catch (error) {
      this.finish(controller.signal.aborted ? 'stopped' : error.message);
    }
  }

  // A record of the CSV, the header, or a line of the summary that follows
  // the records (lines beginning with "# ").
  take(text, fields) {
    if (!this.header) {
      this.header = fields;
      this.headerText = text;
      return;
    }
    if (fields.length === this.header.length) {
      const values = {};
      this.header.forEach((name, k) => {
        values[name] = fields[k];
      });
      this.records.push({ text, values, index: this.records.length });
    } else if (text.startsWith('#')) {
      this.trailer.push(text.replace(/^# ?/, ''));
    }
  }

  progress() {
    const done = this.records.length;
    this.e.bar.value = done;
    const objects = this.expected ? ` of ${(this.expected / 2).toLocaleString('en')}` : '';
    this.e.count.textContent = `${Math.floor(done / 2).toLocaleString('en')}${objects} object-years`;
  }

  finish(failure) {
    this.controller = null;
    this.e.cancel.hidden = true;
    this.progress();
    if (failure) {
      this.e.status.textContent = failure === 'stopped' ? 'The scan was stopped.' : `The scan failed: ${failure}`;
      this.e.status.classList.toggle('error', failure !== 'stopped');
    } else {
      this.e.bar.value = this.e.bar.max;
      this.e.status.textContent = this.trailer.length ? this.trailer[this.trailer.length - 1] : 'Done.';
    }
    const problems = this.trailer.slice(0, -1);
    this.e.problems.hidden = problems.length === 0;
    this.e.problemsTitle.textContent = `${problems.length} line${problems.length === 1 ? '' : 's'} of the file not taken`;
    this.e.problemsText.textContent = problems.join('\n');
    this.render();
  }

  limit(input) {
    const t = input.value.trim();
    if (t === '') return null;
    const x = Number(t);
    return Number.isFinite(x) ? x : null;
  }

  // The records kept by the filters, as scan's --max-d and --max-dist keep
  // them: D at most the limit (a record without D is dropped), and an arc
  // whose minimum distance is recorded and at most the limit.
  filtered() {
    const maxD = this.limit(this.e.filterD);
    const maxDist = this.limit(this.e.filterDist);
    return this.records.filter((r) => {
      const v = r.values;
      if (maxDist !== null && !(v.min_dist !== '' && Number(v.min_dist) <= maxDist)) return false;
      if (maxD !== null && !(v.d !== '' && Number(v.d) <= maxD)) return false;
      return true;
    });
  }

  sorted(records) {
    const { key, descending } = this.sort;
    if (!key) return records;
    const column = COLUMNS.find((c) => c.key === key);
    const value = (r) => r.values[key];
    const out = [...records].sort((a, b) => {
      const x = value(a);
      const y = value(b);
      // Empty values go last whatever the direction.
      if (x === '' || y === '') return (x === '') - (y === '') || a.index - b.index;
      let c = column.numeric ? Number(x) - Number(y) : x.localeCompare(y);
      if (descending) c = -c;
      return c || a.index - b.index;
    });
    return out;
  }

  render() {
    const kept = this.filtered();
    const rows = this.sorted(kept);
    for (const [key, th] of this.headCells) {
      if (key === this.sort.key) th.setAttribute('aria-sort', this.sort.descending ? 'descending' : 'ascending');
      else th.removeAttribute('aria-sort');
    }
    const body = document.createElement('tbody');
    for (const r of rows.slice(0, SHOWN_ROWS)) {
      const tr = document.createElement('tr');
      tr.dataset.index = String(r.index);
      for (const c of COLUMNS) {
        const td = document.createElement('td');
        const text = r.values[c.key] ?? '';
        if (c.numeric && text !== '' && c.key !== 'year') {
          td.className = 'num';
          td.dataset.value = text;
          td.textContent = show(c.key, Number(text));
        } else {
          if (c.numeric) td.className = 'num';
          td.textContent = text;
        }
        tr.append(td);
      }
      body.append(tr);
    }
    this.e.table.tBodies[0].replaceWith(body);
    const shown = Math.min(rows.length, SHOWN_ROWS);
    this.e.filterCount.textContent =
      `${kept.length.toLocaleString('en')} of ${this.records.length.toLocaleString('en')} records kept` +
      (shown < kept.length ? `; the first ${shown.toLocaleString('en')} shown` : '');
    this.e.download.disabled = kept.length === 0;
    const points = kept
      .filter((r) => r.values.alpha !== '' && r.values.delta !== '')
      .slice(0, CHART_POINTS)
      .map((r) => ({
        alpha: Number(r.values.alpha),
        delta: Number(r.values.delta),
        d: Number(r.values.d),
        arc: r.values.arc,
        label: r.values.name,
        title: `${r.values.name} ${r.values.year} ${r.values.arc}-perihelion arc, method ${r.values.method}: α ${show('alpha', Number(r.values.alpha))}°, δ ${show('delta', Number(r.values.delta))}°, D ${show('d', Number(r.values.d))}`,
        best: false,
      }));
    drawSky(this.e.sky, points);
  }

  // The kept records as the CSV lines received, in the order of the scan.
  csvText() {
    if (!this.header) return '';
    return `${this.headerText}\n${this.filtered().map((r) => `${r.text}\n`).join('')}`;
  }

  download() {
    const blob = new Blob([this.csvText()], { type: 'text/csv' });
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = `${(this.file?.name ?? 'catalogue').replace(/\.[^.]*$/, '')}-scan.csv`;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
}
