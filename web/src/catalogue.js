// The catalogue: a file dropped or chosen is sent to the server when Scan is
// pressed, with the years and the filters of the form (the server keeps the
// records as scan's --max-d and --max-dist keep them); the records come back
// as JSON Lines, with lines of progress, and are shown a page at a time,
// sortable by any column, their objects drawn on a sky chart, and offered
// for download as the CSV of `shower scan`.
//
// While the records arrive, the progress is shown at every frame and the
// table and the chart about once a second, so that the page stays
// responsive whatever the size of the catalogue.
import { scan } from './api.js';
import { check } from './form.js';
import { show } from './format.js';
import { FIELDS, recordsCsv } from './records.js';
import { SITE_FIELDS } from './visibility.js';
import { drawSky, keepDrawn } from './sky.js';

// Rows of the table on one page.
export const PAGE_ROWS = 50;
// Objects named on the sky chart: those of the smallest D.
const NAMED = 5;
// Redraws of the table and the chart while records arrive [ms apart].
const REDRAW_MS = 1000;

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
  { key: 'max_date', head: 'maximum (TT)' },
  { key: 'max_utc', head: 'maximum (UTC)' },
  { key: 'min_dist', head: 'min. dist. [AU]', numeric: true },
  { key: 'status', head: 'status' },
];
// With a site, its columns after these.
const SITE_COLUMNS = [
  { key: 'radiant_alt', head: 'radiant alt. [°]', numeric: true },
  { key: 'radiant_az', head: 'radiant az. [°]', numeric: true },
  { key: 'sun_alt', head: 'Sun alt. [°]', numeric: true },
  { key: 'moon_alt', head: 'Moon alt. [°]', numeric: true },
  { key: 'moon_illum', head: 'Moon lit', numeric: true },
  { key: 'moon_sep', head: 'Moon–radiant [°]', numeric: true },
  { key: 'dark_start_utc', head: 'dark from (UTC)' },
  { key: 'dark_end_utc', head: 'dark until (UTC)' },
  { key: 'best_utc', head: 'radiant highest (UTC)' },
  { key: 'best_alt', head: 'highest alt. [°]', numeric: true },
];

// m:ss or h:mm:ss.
export function duration(seconds) {
  const s = Math.max(0, Math.round(seconds));
  const two = (n) => String(n).padStart(2, '0');
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h > 0 ? `${h}:${two(m)}:${two(s % 60)}` : `${m}:${two(s % 60)}`;
}

// The time left of a scan from its rate so far [s], or null before there is
// a rate to tell it.
export function timeLeft(done, total, elapsedSeconds) {
  if (!(done > 0) || !(total > done) || !(elapsedSeconds > 0.5)) return null;
  return (elapsedSeconds * (total - done)) / done;
}

// One point for each object: its record of the smallest D among those with
// a radiant, whatever the year and the arc.
export function bestOfEachObject(records) {
  const best = new Map();
  for (const r of records) {
    if (r.alpha === null || r.delta === null || r.d === null) continue;
    const b = best.get(r.name);
    if (!b || r.d < b.d) best.set(r.name, r);
  }
  return [...best.values()];
}

export class CatalogueScan {
  constructor(ranges, elements) {
    this.e = elements;
    this.yearRange = ranges.find((r) => r.field === 'year');
    this.file = null;
    this.records = [];
    this.summary = null;
    this.sort = { key: null, descending: false };
    this.page = 0;
    this.controller = null;
    this.filtersSent = null;
    // The columns of the table and of the download: a site's too when the
    // scan had one.
    this.columns = COLUMNS;
    this.fields = FIELDS;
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
    this.e.pagePrevious.addEventListener('click', () => this.turn(-1));
    this.e.pageNext.addEventListener('click', () => this.turn(1));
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

  // A file dropped or chosen waits for Scan: the years and the filters of
  // the form may still be set.
  wireDrop() {
    const zone = this.e.drop;
    const chooser = this.e.chooser;
    const take = (file) => {
      if (!file) return;
      this.file = file;
      this.e.dropFile.textContent = `${file.name} (${file.size.toLocaleString('en')} bytes)`;
      this.e.button.disabled = false;
      this.e.status.classList.remove('error');
      this.e.status.textContent = `Press Scan to scan ${file.name} for the years and with the filters above.`;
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

  // The filters are the server's: changed after a scan, they apply to the
  // next one.
  wireFilters() {
    const changed = () => {
      if (this.filtersSent === null || this.controller) return;
      const now = JSON.stringify(this.filters().params);
      if (now !== this.filtersSent) this.e.status.textContent = 'The filters have changed: press Scan to apply them.';
    };
    this.e.filterD.addEventListener('input', changed);
    this.e.filterDist.addEventListener('input', changed);
  }

  // The filters as options of the scan: {ok, params} or {ok: false, input}.
  filters() {
    const params = {};
    for (const [name, input] of [
      ['max_d', this.e.filterD],
      ['max_dist', this.e.filterDist],
    ]) {
      const t = input.value.trim();
      if (t === '') {
        input.removeAttribute('aria-invalid');
        continue;
      }
      const x = Number(t);
      if (!Number.isFinite(x) || x < 0) {
        input.setAttribute('aria-invalid', 'true');
        return { ok: false, input };
      }
      input.removeAttribute('aria-invalid');
      params[name] = t;
    }
    return { ok: true, params };
  }

  buildHead() {
    const row = document.createElement('tr');
    this.headCells = new Map();
    for (const c of this.columns) {
      const th = document.createElement('th');
      th.scope = 'col';
      if (c.numeric) th.className = 'num';
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = c.head;
      button.addEventListener('click', () => {
        this.sort = { key: c.key, descending: this.sort.key === c.key ? !this.sort.descending : false };
        this.page = 0;
        this.sortedCache = null;
        this.renderTable();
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
    const site = this.e.site ? this.e.site() : {};
    if (!site) {
      this.e.status.textContent = 'The site is refused: see the field marked above.';
      this.e.status.classList.add('error');
      return;
    }
    const filters = this.filters();
    if (!filters.ok) {
      this.e.status.textContent = 'A filter is refused: give a number of 0 or more, or nothing.';
      this.e.status.classList.add('error');
      filters.input.focus();
      return;
    }
    this.controller?.abort();
    const controller = new AbortController();
    this.controller = controller;
    this.records = [];
    this.summary = null;
    this.done = 0;
    this.total = 0;
    this.page = 0;
    this.sortedCache = null;
    this.filtersSent = JSON.stringify(filters.params);
    const withSite = 'lat' in site;
    this.columns = withSite ? [...COLUMNS, ...SITE_COLUMNS] : COLUMNS;
    this.fields = withSite ? [...FIELDS, ...SITE_FIELDS] : FIELDS;
    if (!this.columns.some((c) => c.key === this.sort.key)) this.sort = { key: null, descending: false };
    this.buildHead();
    this.maxD = filters.params.max_d !== undefined ? Number(filters.params.max_d) : null;
    this.started = performance.now();
    this.e.status.textContent = `Scanning ${this.file.name}…`;
    this.e.status.classList.remove('error');
    this.e.progress.hidden = false;
    this.e.bar.value = 0;
    this.e.count.textContent = '';
    this.e.cancel.hidden = false;
    this.e.result.hidden = false;
    this.e.problems.hidden = true;
    this.render();
    let framed = false;
    let rendered = performance.now();
    const redraw = () => {
      if (framed) return;
      framed = true;
      requestAnimationFrame((now) => {
        framed = false;
        this.progress();
        if (now - rendered > REDRAW_MS) {
          rendered = now;
          this.sortedCache = null;
          this.render();
        }
      });
    };
    const params = { year: from.value, ...filters.params, ...site };
    if (to.value !== null) params.to = to.value;
    try {
      await scan(this.file, params, {
        signal: controller.signal,
        onStart: ({ objects }) => {
          this.total = objects;
          this.e.bar.max = Math.max(1, objects);
        },
        onLines: (lines) => {
          if (controller !== this.controller) return;
          for (const line of lines) {
            if (line.progress) this.done = line.progress.objects;
            else if (line.summary) this.summary = line.summary;
            else this.records.push(line);
          }
          redraw();
        },
      });
      this.finish(controller, this.summary ? null : 'the answer ended without its summary');
    } catch (error) {
      this.finish(controller, controller.signal.aborted ? 'stopped' : error.message);
    }
  }

  progress() {
    this.e.bar.value = this.done;
    const parts = [`${this.done.toLocaleString('en')} of ${this.total.toLocaleString('en')} objects`,
      `${this.records.length.toLocaleString('en')} records`];
    const left = timeLeft(this.done, this.total, (performance.now() - this.started) / 1000);
    if (this.controller && left !== null) parts.push(`about ${duration(left)} left`);
    this.e.count.textContent = parts.join(' · ');
  }

  finish(controller, failure) {
    if (controller !== this.controller) return;
    this.controller = null;
    this.e.cancel.hidden = true;
    if (this.summary) this.done = this.summary.computed;
    this.progress();
    const messages = this.summary?.messages ?? [];
    if (failure) {
      this.e.status.textContent = failure === 'stopped' ? 'The scan was stopped.' : `The scan failed: ${failure}`;
      this.e.status.classList.toggle('error', failure !== 'stopped');
    } else {
      this.e.bar.value = this.e.bar.max;
      this.e.status.textContent = messages.length ? messages[messages.length - 1] : 'Done.';
    }
    const problems = messages.slice(0, -1);
    this.e.problems.hidden = problems.length === 0;
    this.e.problemsTitle.textContent = `${problems.length} line${problems.length === 1 ? '' : 's'} of the file not taken`;
    this.e.problemsText.textContent = problems.join('\n');
    this.sortedCache = null;
    this.render();
  }

  sorted() {
    if (this.sortedCache) return this.sortedCache;
    const { key, descending } = this.sort;
    let out = this.records;
    if (key) {
      const column = this.columns.find((c) => c.key === key);
      const indexed = this.records.map((r, index) => ({ r, index }));
      indexed.sort((a, b) => {
        const x = a.r[key];
        const y = b.r[key];
        // Empty values go last whatever the direction.
        const ex = x === null || x === '';
        const ey = y === null || y === '';
        if (ex || ey) return ex - ey || a.index - b.index;
        let c = column.numeric ? x - y : String(x).localeCompare(String(y));
        if (descending) c = -c;
        return c || a.index - b.index;
      });
      out = indexed.map((x) => x.r);
    }
    this.sortedCache = out;
    return out;
  }

  turn(step) {
    const pages = Math.max(1, Math.ceil(this.records.length / PAGE_ROWS));
    this.page = Math.min(pages - 1, Math.max(0, this.page + step));
    this.renderTable();
  }

  renderTable() {
    const rows = this.sorted();
    for (const [key, th] of this.headCells) {
      if (key === this.sort.key) th.setAttribute('aria-sort', this.sort.descending ? 'descending' : 'ascending');
      else th.removeAttribute('aria-sort');
    }
    const pages = Math.max(1, Math.ceil(rows.length / PAGE_ROWS));
    this.page = Math.min(this.page, pages - 1);
    const first = this.page * PAGE_ROWS;
    const body = document.createElement('tbody');
    for (const r of rows.slice(first, first + PAGE_ROWS)) {
      const tr = document.createElement('tr');
      for (const c of this.columns) {
        const td = document.createElement('td');
        const value = r[c.key];
        if (c.numeric) td.className = 'num';
        if (typeof value === 'number' && c.key !== 'year') {
          td.dataset.value = String(value);
          td.textContent = show(c.key, value);
        } else {
          td.textContent = value ?? '';
        }
        tr.append(td);
      }
      body.append(tr);
    }
    this.e.table.tBodies[0].replaceWith(body);
    this.e.pages.hidden = rows.length <= PAGE_ROWS;
    this.e.pagePrevious.disabled = this.page === 0;
    this.e.pageNext.disabled = this.page >= pages - 1;
    this.e.pageText.textContent = rows.length
      ? `rows ${(first + 1).toLocaleString('en')}–${Math.min(rows.length, first + PAGE_ROWS).toLocaleString('en')} of ${rows.length.toLocaleString('en')}, page ${this.page + 1} of ${pages}`
      : '';
    this.e.filterCount.textContent = `${this.records.length.toLocaleString('en')} records kept`;
    this.e.download.disabled = this.records.length === 0;
  }

  render() {
    this.renderTable();
    const best = bestOfEachObject(this.records);
    const named = new Set([...best].sort((a, b) => a.d - b.d).slice(0, NAMED));
    const points = best.map((r) => ({
      alpha: r.alpha,
      delta: r.delta,
      d: r.d,
      arc: r.arc,
      label: r.name,
      named: named.has(r),
      title: `${r.name}: its smallest D in ${r.year}, ${r.arc}-perihelion arc, method ${r.method}: α ${show('alpha', r.alpha)}°, δ ${show('delta', r.delta)}°, D ${show('d', r.d)}`,
      best: false,
    }));
    const maxD = this.maxD ?? 1;
    this.e.skyCaption.textContent =
      `Radiants of the ${points.length.toLocaleString('en')} objects of ${this.file?.name ?? 'the catalogue'}, ` +
      `each at its smallest D (α, δ, equinox 2000.0), the ${Math.min(NAMED, points.length)} smallest named`;
    keepDrawn(this.e.sky, () => drawSky(this.e.sky, points, { maxD, labelled: (p) => p.named }));
  }

  download() {
    const blob = new Blob([recordsCsv(this.records, this.fields)], { type: 'text/csv' });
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
