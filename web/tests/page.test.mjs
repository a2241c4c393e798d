// The page in a real browser: Debian's chromium driven by playwright-core
// (no browser of its own is downloaded), the page loaded from a `shower
// serve` started here on a free port of the loopback address.
//
//   node web/tests/page.test.mjs --program build/shower [--browser /usr/bin/chromium]
//        [--screenshot build/web/perseids-page.png]
//
// Checks: the Perseids example gives the command line's values in the table
// and one point per applicable method on the sky chart; a refused value shows
// its range; a catalogue dropped on the page gives the command line's
// records, its problems and, filtered, its CSV; the page works from the
// keyboard, fits a phone's width, and asks nothing of any other host.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { splitFields } from '../src/csv.js';

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, '..', '..');

function argument(name, fallback) {
  const k = process.argv.indexOf(`--${name}`);
  return k > 0 ? process.argv[k + 1] : fallback;
}
const program = resolve(argument('program', process.env.SHOWER_PROGRAM ?? ''));
const browserPath = argument('browser', process.env.CHROMIUM ?? 'chromium');
const screenshot = argument('screenshot', null);

let failures = 0;
function check(condition, what) {
  if (condition) {
    console.log(`ok    ${what}`);
  } else {
    failures++;
    console.log(`FAIL  ${what}`);
  }
}
function same(actual, expected, what) {
  const ok = JSON.stringify(actual) === JSON.stringify(expected);
  check(ok, what);
  if (!ok) {
    console.log(`      expected: ${JSON.stringify(expected)}`);
    console.log(`      actual:   ${JSON.stringify(actual)}`);
  }
}

// The server, on a port the system chooses; its address is on its first line.
function startServer() {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(program, ['serve', '--host', '127.0.0.1', '--port', '0'], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let text = '';
    const timer = setTimeout(() => reject(new Error(`no address from the server: ${text}`)), 10000);
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const m = text.match(/serving (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) {
        clearTimeout(timer);
        resolvePromise({ child, url: m[1] });
      }
    });
    child.on('exit', (status) => reject(new Error(`the server ended (${status}): ${text}`)));
  });
}

function shower(args, cwd) {
  return execFileSync(program, args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}
// With its standard error and status: scan ends with 1 when a line cannot
// be read.
function spawnSyncText(file, args, cwd) {
  const r = spawnSync(file, args, { cwd, encoding: 'utf8' });
  return { out: r.stdout, err: r.stderr, status: r.status };
}

// The Perseids' parent as examples/showers.csv has it.
function perseids() {
  const lines = readFileSync(join(source, 'examples', 'showers.csv'), 'utf8').split('\n');
  const head = splitFields(lines[0]);
  const row = splitFields(lines.find((l) => l.startsWith('PER,')));
  const v = (name) => row[head.indexOf(name)];
  return {
    q: v('q'),
    e: v('e'),
    peri: v('w'),
    node: v('node'),
    incl: v('i'),
    perihelion: `${v('peri_year')}-${v('peri_month').padStart(2, '0')}-${v('peri_day').padStart(8, '0')}`,
    alpha: Number(v('obs_ra')),
    delta: Number(v('obs_dec')),
  };
}

async function chooseExample(page, name) {
  const value = await page.$eval('#example', (s, n) => [...s.options].find((o) => o.textContent.includes(n)).value, name);
  await page.selectOption('#example', value);
}

// The rows of a method table of `predict --format text`: method letter ->
// the numbers of the row, or "not applicable".
function textRows(text, arcTitle, tableTitle) {
  const lines = text.split('\n');
  const arc = lines.findIndex((l) => l.includes(arcTitle));
  const table = lines.findIndex((l, k) => k > arc && l.includes(tableTitle));
  const rows = {};
  for (let k = table + 3; k < lines.length && lines[k].trim() !== ''; k++) {
    const m = lines[k].match(/^\s+([QBWAHP])\s+(.*)$/);
    if (!m) break;
    rows[m[1]] = m[2].includes('not applicable') ? 'not applicable' : m[2].match(/-?\d[\d.-]*/g);
  }
  return rows;
}

async function main() {
  const { child, url } = await startServer();
  const origin = new URL(url).origin;
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: browserPath, headless: true, args });
  const work = mkdtempSync(join(tmpdir(), 'shower-page-'));
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
    const page = await context.newPage();
    const foreign = [];
    page.on('request', (r) => {
      const u = new URL(r.url());
      if (!['data:', 'blob:'].includes(u.protocol) && u.origin !== origin) foreign.push(r.url());
    });
    // File choosers are taken by the test from the start (taking them only
    // when one is expected races with the page opening it).
    const choosers = [];
    page.on('filechooser', (c) => choosers.push(c));
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(String(e)));
    page.on('console', (m) => {
      if (m.type() === 'error') pageErrors.push(m.text());
    });
    await page.goto(url);
    await page.waitForSelector('#field-q');

    // --- The Perseids: the table holds the command line's values. ---
    const per = perseids();
    await chooseExample(page, 'Perseids');
    await page.fill('#field-year', '2026');
    await page.click('#predict-button');
    await page.waitForSelector('#result:not([hidden]) table.methods');
    const predictArgs = ['predict', '--q', per.q, '--e', per.e, '--peri', per.peri, '--node', per.node,
      '--incl', per.incl, '--perihelion', per.perihelion, '--year', '2026'];
    const cli = JSON.parse(shower([...predictArgs, '--format', 'json']));
    const text = shower(predictArgs);
    const year = cli.years[0];
    let applicable = 0;
    for (const [arcKey, arcTitle] of [['pre', 'pre-perihelion arc'], ['post', 'post-perihelion arc']]) {
      const radiantRows = textRows(text, `2026, ${arcTitle}`, 'Radiant (J2000.0)');
      const orbitRows = textRows(text, `2026, ${arcTitle}`, 'Fitted (mean) orbit');
      const cells = await page.$$eval(`table.methods[data-arc="${arcKey}"] tbody tr`, (rows) =>
        rows.map((r) => ({
          method: r.dataset.method,
          status: r.dataset.status,
          best: r.classList.contains('best'),
          words: r.querySelector('td.words')?.textContent ?? null,
          values: Object.fromEntries([...r.querySelectorAll('td[data-key]')].map((td) => [td.dataset.key, [td.dataset.value ?? null, td.textContent]])),
        })),
      );
      same(cells.map((c) => c.method), ['Q', 'B', 'W', 'A', 'H', 'P'], `${arcKey}: six methods in order`);
      same(cells.filter((c) => c.best).map((c) => c.method), year[arcKey].best ? [year[arcKey].best.method] : [],
        `${arcKey}: the best method marked is the command line's`);
      for (const [k, m] of year[arcKey].methods.entries()) {
        const c = cells[k];
        same(c.status, m.status, `${arcKey} ${m.method}: status ${m.status}`);
        if (m.status !== 'ok') {
          check(c.words === (m.status === 'stopped' ? `stopped: ${m.message}` : 'not applicable to this arc'),
            `${arcKey} ${m.method}: said in words (${c.words})`);
          continue;
        }
        applicable++;
        // Every value exactly the command line's double...
        const keys = ['solar_longitude', 'alpha', 'delta', 'vg', 'vh', 'd', 'q', 'e', 'peri', 'node', 'incl'];
        same(keys.map((key) => Number(c.values[key][0])), keys.map((key) => m[key]), `${arcKey} ${m.method}: values equal the JSON's to the last bit`);
        same(c.values.max_date[1], m.max_date, `${arcKey} ${m.method}: date of the maximum`);
        // ...and shown as the command line's text shows it.
        const [alpha, delta, vg, vh, L, , d] = radiantRows[m.method];
        const [q, e, peri, node, incl] = orbitRows[m.method];
        same(['alpha', 'delta', 'vg', 'vh', 'solar_longitude', 'd', 'q', 'e', 'peri', 'node', 'incl'].map((key) => c.values[key][1]),
          [alpha, delta, vg, vh, L, d, q, e, peri, node, incl], `${arcKey} ${m.method}: shown as predict's text shows it`);
      }
    }
    const radiants = await page.$$eval('#sky-chart path.radiant', (p) => p.length);
    check(radiants === applicable && radiants <= 12, `sky chart: ${radiants} radiants, one per applicable method (${applicable})`);
    const observed = await page.$$eval('#sky-chart .observed-mark', (g) => g.length);
    check(observed === 1, 'sky chart: the observed radiant of the Perseids is marked');
    const orbits = await page.$$eval('#orbit-chart g.orbit', (g) => g.map((x) => x.dataset.label));
    same(orbits.length, 1 + ['pre', 'post'].filter((a) => year[a].best).length, `orbit chart: the parent and the best fitted orbits (${orbits.join('; ')})`);
    check((await page.$$eval('#orbit-chart .earth-orbit', (p) => p.length)) >= 1, 'orbit chart: the Earth\u2019s orbit');
    check((await page.$$eval('#orbit-chart g.parent circle.node', (c) => c.length)) >= 1, 'orbit chart: the parent\u2019s nodes');
    // The approach, with the numbers of predict's text.
    for (const [arcKey, arcTitle] of [['pre', 'pre-perihelion arc'], ['post', 'post-perihelion arc']]) {
      const words = await page.textContent(`section.arc[data-arc="${arcKey}"] .approach`);
      const block = text.slice(text.indexOf(`2026, ${arcTitle}`)).split('\n\n')[0];
      const m = block.match(/Nearest approach to the Earth's orbit: ([\d.]+) AU, at true anomaly ([\d.-]+) deg[\s\S]*?is ([\d.]+) AU[\s\S]*?([\d.]+) days (before|later)/);
      if (m) {
        check(words.includes(`${m[1]} AU, at true anomaly ${m[2]}°`) && words.includes(`${m[3]} AU from the Earth`) &&
          words.includes(`${m[4]} days ${m[5]}`), `${arcKey}: the approach as predict's text gives it: ${words}`);
      } else {
        check(block.includes('none on this arc') && words.startsWith('No approach'), `${arcKey}: no approach, as predict's text says: ${words}`);
      }
    }
    if (screenshot) {
      await page.locator('#result').screenshot({ path: screenshot });
      console.log(`      screenshot: ${screenshot}`);
    }

    // --- A refused value shows its range. ---
    const ranges = JSON.parse(await (await page.request.get(`${url}api/ranges`)).text()).fields;
    const range = (field) => ranges.find((r) => r.field === field).range;
    for (const [field, typed, words] of [
      ['q', '12', 'refused'],
      ['q', 'abc', 'not a number'],
      ['e', '10', 'refused'],
      ['perihelion_month', '13', 'refused'],
      ['perihelion_day', '32', 'refused'],
      ['year', '2026.5', 'not a whole number'],
      ['year', '10000', 'refused'],
    ]) {
      await page.fill(`#field-${field}`, typed);
      const message = await page.textContent(`#field-${field}-range`);
      const invalid = await page.getAttribute(`#field-${field}`, 'aria-invalid');
      check(message === `${words}: ${range(field)}` && invalid === 'true', `${field} ${typed}: "${message}"`);
    }
    await page.fill('#field-q', '0.95951616');
    check((await page.textContent('#field-q-range')) === '' && (await page.getAttribute('#field-q', 'aria-invalid')) === null,
      'a value in range clears its mark');
    await page.click('#predict-button');
    check((await page.evaluate(() => document.activeElement.id)) === 'field-e', 'sending with a refused value puts the focus on it');

    // --- A catalogue dropped on the page: the command line's records. ---
    const comets = readFileSync(join(source, 'tests', 'data', 'ELEMENTS.COMET'), 'utf8').split('\n');
    const sample = [...comets.slice(0, 60), comets[243], '  9P/Broken line                               50000  0.5xx'.padEnd(120, ' '), ...comets.slice(180, 200)].join('\n') + '\n';
    const name = 'comets-sample.txt';
    writeFileSync(join(work, name), sample);
    const all = spawnSyncText(program, ['scan', name, '--year', '2026'], work);
    const filtered = spawnSyncText(program, ['scan', name, '--year', '2026', '--max-d', '0.3', '--max-dist', '0.2'], work);
    await page.evaluate(([content, fileName]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([content], fileName, { type: 'text/plain' }));
      document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, [sample, name]);
    await page.waitForFunction(() => document.getElementById('scan-cancel').hidden && document.getElementById('scan-status').textContent.startsWith('shower scan:'));
    const expectedRecords = all.out.split('\n').length - 2;
    check((await page.getAttribute('#scan-bar', 'value')) === (await page.getAttribute('#scan-bar', 'max')), 'the progress bar is full at the end');
    const closing = all.err.trim().split('\n').pop();
    same(await page.textContent('#scan-status'), closing, 'the scan\u2019s closing line is the command line\u2019s');
    same((await page.textContent('#scan-problems-text')).split('\n'), all.err.trim().split('\n').slice(0, -1), 'the lines not taken, as scan reports them');
    const download = async () => {
      const [file] = await Promise.all([page.waitForEvent('download'), page.click('#download-csv')]);
      return readFileSync(await file.path(), 'utf8');
    };
    await page.fill('#filter-d', '');
    await page.fill('#filter-dist', '');
    const rows = await page.$$eval('#candidates tbody tr', (r) => r.length);
    check(rows === expectedRecords, `every record in the table without filters (${rows} of ${expectedRecords})`);
    check((await download()) === all.out, 'the download without filters is scan\u2019s CSV, byte for byte');
    const names = await page.$$eval('#candidates tbody tr td:first-child', (t) => t.map((x) => x.textContent));
    same(names, all.out.trim().split('\n').slice(1).map((l) => splitFields(l)[0]), 'the table in the order of the scan');
    await page.fill('#filter-d', '0.3');
    await page.fill('#filter-dist', '0.2');
    const kept = await page.$$eval('#candidates tbody tr', (r) => r.length);
    check(kept === filtered.out.split('\n').length - 2, `filtered by D and minimum distance: ${kept} records as scan --max-d 0.3 --max-dist 0.2`);
    check((await download()) === filtered.out, 'the filtered download is scan --max-d 0.3 --max-dist 0.2, byte for byte');
    const points = await page.$$eval('#scan-sky-chart path.radiant', (p) => p.length);
    check(points === kept, `the candidates\u2019 radiants on the sky chart (${points})`);
    // Sorting by D, from the keyboard.
    await page.focus('#candidates thead th:nth-child(5) button');
    await page.keyboard.press('Enter');
    const ds = await page.$$eval('#candidates tbody tr td:nth-child(5)', (t) => t.map((x) => Number(x.dataset.value)));
    check(ds.every((d, k) => k === 0 || ds[k - 1] <= d), 'sorted by D, smallest first');
    check((await page.getAttribute('#candidates thead th:nth-child(5)', 'aria-sort')) === 'ascending', 'the sorted column says so');

    // --- The keyboard: the drop zone opens the file chooser. ---
    await page.focus('#drop-zone');
    await page.keyboard.press('Enter');
    for (let k = 0; k < 100 && choosers.length === 0; k++) await page.waitForTimeout(50);
    const chooser = choosers[0];
    check(Boolean(chooser), 'Enter on the drop zone opens the file chooser');
    await chooser.setFiles(join(work, name));
    await page.waitForFunction(() => document.getElementById('scan-cancel').hidden && document.getElementById('scan-status').textContent.startsWith('shower scan:'));
    check(true, 'a chosen file is scanned as a dropped one');

    // --- A phone's width: nothing wider than the screen but the tables' own scrolling. ---
    const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    const small = await phone.newPage();
    small.on('request', (r) => {
      const u = new URL(r.url());
      if (!['data:', 'blob:'].includes(u.protocol) && u.origin !== origin) foreign.push(r.url());
    });
    await small.goto(url);
    await small.waitForSelector('#field-q');
    await chooseExample(small, 'Perseids');
    await small.click('#predict-button');
    await small.waitForSelector('#result:not([hidden]) table.methods');
    const width = await small.evaluate(() => document.documentElement.scrollWidth);
    check(width <= 390, `the page fits a phone's width (${width} px)`);
    await phone.close();

    same(foreign, [], 'no request to any other host');
    same(pageErrors, [], 'no error in the page');
  } finally {
    await browser.close();
    child.kill('SIGINT');
    rmSync(work, { recursive: true, force: true });
  }
  if (failures > 0) {
    console.log(`${failures} check(s) failed`);
    process.exit(1);
  }
  console.log('all checks passed');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
