// The page in a real browser: Debian's chromium driven by playwright-core
// (no browser of its own is downloaded), the page loaded from a `shower
// serve` started here on a free port of the loopback address.
//
//   node web/tests/page.test.mjs --program build/shower [--browser /usr/bin/chromium]
//        [--screenshot build/web/perseids-page.png]
//
// Checks: the Perseids example gives the command line's values in the table
// and one point per applicable method on the sky chart, labels that do not
// overlap and a legend off the curves; a refused value shows its range, a
// perihelion in ISO 8601 is sent as typed; a catalogue dropped on the page
// waits for Scan, is scanned with the filters sent to the server, and gives
// the command line's records a page at a time, its problems (a line holding
// a quote too) and its CSV; the progress bar is hidden until a scan; the
// page works from the keyboard, fits a phone's width with text of a
// readable size, and asks nothing of any other host.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { gzipSync } from 'node:zlib';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { csvParse, csvParseRows } from 'd3';
import { PAGE_ROWS } from '../src/catalogue.js';
import { browserPath, check, program, run, same, screenshot, source, startServer } from './harness.mjs';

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
  const row = csvParse(readFileSync(join(source, 'examples', 'showers.csv'), 'utf8')).find((r) => r.shower_code === 'PER');
  const v = (name) => row[name];
  return {
    q: v('q'),
    e: v('e'),
    peri: v('w'),
    node: v('node'),
    incl: v('i'),
    perihelion: `${v('peri_year')}-${v('peri_month').padStart(2, '0')}-${v('peri_day').padStart(8, '0')}`,
    parent: v('parent'),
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
        same([c.values.max_date[1], c.values.max_utc[1]], [m.max_date, m.max_utc], `${arcKey} ${m.method}: date of the maximum in TT and in UTC`);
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
    // The known shower beside each arc's best method, as predict --match has
    // it, and the matched shower's observed radiant on the chart.
    const matched = JSON.parse(shower([...predictArgs, '--format', 'json', '--match'])).years[0];
    for (const arcKey of ['pre', 'post']) {
      const label = await page.$$eval(`table.methods[data-arc="${arcKey}"] tr.best .match-mark`, (s) => s.map((x) => x.textContent));
      const m = matched[arcKey].match[0];
      same(label, [m ? `looks like ${m.iau_no}/${m.iau_code}, the ${m.iau_name} (${m.iau_status})` : 'no known shower'],
        `${arcKey}: the known shower beside the best method`);
    }
    const post = matched.post.match[0];
    const mark = await page.$eval('#sky-chart .observed-mark', (g) => [g.textContent, g.getAttribute('transform')]);
    check(mark[0].includes('Perseids (7/PER)') && mark[0].includes(`α ${post.obs_alpha}°, δ ${post.obs_delta}°`),
      `sky chart: the observed radiant is the matched solution's (${mark[0]})`);
    const orbits = await page.$$eval('#orbit-chart g.orbit', (g) => g.map((x) => x.dataset.label));
    same(orbits.length, 1 + ['pre', 'post'].filter((a) => year[a].best).length, `orbit chart: the parent and the best fitted orbits (${orbits.join('; ')})`);
    check((await page.$$eval('#orbit-chart .earth-orbit', (p) => p.length)) >= 1, 'orbit chart: the Earth\u2019s orbit');
    check((await page.$$eval('#orbit-chart g.parent circle.node', (c) => c.length)) >= 1, 'orbit chart: the parent\u2019s nodes');
    for (const id of ['#sky-caption', '#orbit-caption', '#result-heading']) {
      const words = await page.textContent(id);
      check(words.includes(per.parent), `${id} names the parent: ${words}`);
    }
    same(await page.$$eval('table.methods thead th', (t) => t.filter((x) => x.textContent.startsWith('maximum')).map((x) => x.textContent)),
      ['maximum (TT)', 'maximum (UTC)', 'maximum (TT)', 'maximum (UTC)'], 'the maximum is said to be in TT, and in UTC beside it');
    // Every radiant's label shown, each once (those of one spot together),
    // and no two labels overlap.
    const labels = await page.$$eval('#sky-chart text.point-label', (t) => t.map((x) => {
      const b = x.getBoundingClientRect();
      return { text: x.textContent, x: b.x, y: b.y, w: b.width, h: b.height };
    }));
    const labelled = labels.flatMap((l) => l.text.split(' ')).sort();
    same(labelled, (await page.$$eval('#sky-chart path.radiant', (p) => p.map((x) => x.dataset.label))).sort(),
      `sky chart: every radiant labelled once (${labels.map((l) => l.text).join('; ')})`);
    const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    check(labels.every((a, k) => labels.every((b, j) => j <= k || !overlap(a, b))), 'sky chart: no two labels overlap');
    // The orbit chart's legend is off the plot.
    const [frame, legendBox] = await page.$$eval('#orbit-chart svg > rect.frame, #orbit-chart svg > g.legend:last-of-type', (e) =>
      e.map((x) => { const b = x.getBoundingClientRect(); return { x: b.x, y: b.y, w: b.width, h: b.height }; }));
    check(!overlap(frame, legendBox), `orbit chart: the legend is off the plot (${JSON.stringify(legendBox)})`);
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

    // --- Clones of the orbit: the sigmas sent, the summary and the ellipses shown. ---
    const sigmas = { q: '1e-3', e: '1e-4', peri: '0.05', node: '0.05', incl: '0.05', tp: '2' };
    for (const [key, value] of Object.entries(sigmas)) await page.fill(`#field-sigma-${key}`, value);
    await page.fill('#field-sigma-clones', '200');
    let clonesSent = null;
    const onRequest = (r) => { if (r.url().endsWith('/api/clones')) clonesSent = JSON.parse(r.postData()); };
    page.on('request', onRequest);
    await page.click('#predict-button');
    await page.waitForSelector('#result-clones table.clones');
    page.off('request', onRequest);
    same(clonesSent?.sigma, Object.fromEntries(Object.entries(sigmas).map(([k, v]) => [k, Number(v)])), 'clones: the sigmas sent as the API has them');
    same(clonesSent?.clones, 200, 'clones: the number of clones sent');
    const cloneArgs = [...predictArgs, ...Object.entries(sigmas).flatMap(([k, v]) => [`--sigma-${k}`, v]), '--clones', '200', '--format', 'json', '--match'];
    const cloneYear = JSON.parse(shower(cloneArgs)).years[0];
    let ellipsesWanted = 0;
    for (const [k, arcKey] of ['pre', 'post'].entries()) {
      const rows = await page.$$eval(`#result-clones .clones-summary:nth-of-type(${k + 1}) table.clones tbody tr`, (r) =>
        r.map((x) => ({ method: x.dataset.method, utc: [...x.querySelectorAll('td[data-key="max_utc"] span')].map((s) => s.textContent) })));
      const applying = cloneYear[arcKey].methods.filter((m) => m.clones.applies > 0);
      same(rows.map((r) => r.method), applying.map((m) => m.method), `clones ${arcKey}: a row for each method that applies to some clone`);
      for (const m of applying) {
        const u = m.clones.max_utc;
        same(rows.find((r) => r.method === m.method)?.utc, [u.median, `1σ ${u.sigma1[0]} … ${u.sigma1[1]}`, `2σ ${u.sigma2[0]} … ${u.sigma2[1]}`],
          `clones ${arcKey} ${m.method}: the maximum's median and intervals in UTC as the command line's`);
      }
      ellipsesWanted += cloneYear[arcKey].methods.filter((m) => m.clones.ellipse).length;
    }
    const ellipses = await page.$$eval('#sky-chart path.clone-ellipse', (p) => p.map((x) => `${x.dataset.arc}${x.dataset.method}`));
    check(ellipses.length === ellipsesWanted && new Set(ellipses).size === ellipsesWanted && ellipsesWanted >= 6,
      `sky chart: one 1σ ellipse for each method of each arc with clones (${ellipses.length} of ${ellipsesWanted})`);
    // A cloud of every clone's radiant for each method that applies to some.
    const clouds = await page.$$eval('#sky-chart path.clone-cloud', (p) => p.map((x) => [`${x.dataset.arc}${x.dataset.method}`, Number(x.dataset.count)]));
    same(clouds, ['pre', 'post'].flatMap((a) => cloneYear[a].methods.filter((m) => m.clones.applies > 0).map((m) => [`${a}${m.method}`, m.clones.applies])),
      'sky chart: a cloud of the clones\u2019 radiants for each method, one point a clone to which it applies');
    // An ellipse lies around its method's radiant.
    const near = await page.$eval('#sky-chart', (chart) => {
      const e = chart.querySelector('path.clone-ellipse[data-arc="post"][data-method="P"]').getBoundingClientRect();
      const r = chart.querySelector('path.radiant[data-label="P+"]').getBoundingClientRect();
      const [cx, cy] = [r.x + r.width / 2, r.y + r.height / 2];
      return Math.hypot(cx - (e.x + e.width / 2), cy - (e.y + e.height / 2)) < 6;
    });
    check(near, 'sky chart: the P+ ellipse is centred near the P+ radiant');
    await page.fill('#field-sigma-e', '-1');
    await page.click('#predict-button');
    check((await page.textContent('#field-sigma-e-range')).includes('a sigma of 0 or more') &&
      (await page.evaluate(() => document.activeElement.id)) === 'field-sigma-e', 'clones: a negative sigma refused beside its field');
    for (const key of [...Object.keys(sigmas), 'clones']) await page.fill(`#field-sigma-${key}`, '');

    // --- A refused value shows its range. ---
    const ranges = JSON.parse(await (await page.request.get(`${url}api/ranges`)).text()).fields;
    const range = (field) => ranges.find((r) => r.field === field).range;
    const dateHint = 'YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss, in TT';
    for (const [field, typed, expected] of [
      ['q', '12', `refused: ${range('q')}`],
      ['q', 'abc', `not a number: ${range('q')}`],
      ['e', '10', `refused: ${range('e')}`],
      ['perihelion', '1992-13-11.5', `month refused: ${range('perihelion_month')}`],
      ['perihelion', '1992-12-32', `day refused: ${range('perihelion_day')}`],
      ['perihelion', '10000-12-11T23:59:41', `year refused: ${range('perihelion_year')}`],
      ['perihelion', '1992/12/11', `not a date: ${dateHint}`],
      ['year', '2026.5', `not a whole number: ${range('year')}`],
      ['year', '10000', `refused: ${range('year')}`],
    ]) {
      await page.fill(`#field-${field}`, typed);
      const message = await page.textContent(`#field-${field}-range`);
      const invalid = await page.getAttribute(`#field-${field}`, 'aria-invalid');
      check(message === expected && invalid === 'true', `${field} ${typed}: "${message}"`);
    }
    same(await page.textContent('#field-perihelion-hint'), dateHint, 'the perihelion field says which forms it takes');
    // A perihelion in ISO 8601 is taken and sent as typed.
    for (const [field, value] of [['year', '2026'], ['perihelion', '1992-12-11T23:59:41']]) await page.fill(`#field-${field}`, value);
    check((await page.getAttribute('#field-perihelion', 'aria-invalid')) === null, 'a perihelion in ISO 8601 is not refused by the page');
    await page.fill('#field-q', '0.95951616');
    check((await page.textContent('#field-q-range')) === '' && (await page.getAttribute('#field-q', 'aria-invalid')) === null,
      'a value in range clears its mark');
    await page.fill('#field-e', '0.96322576');
    // (The request is answered here: this test is of what the page sends.)
    let sent = null;
    await page.route('**/api/predict', (r) => {
      sent = JSON.parse(r.request().postData());
      return r.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(cli) });
    });
    await page.click('#predict-button');
    await page.waitForFunction(() => !document.getElementById('predict-button').disabled);
    await page.unroute('**/api/predict');
    same(sent?.perihelion, '1992-12-11T23:59:41', 'the ISO 8601 perihelion is sent unchanged');
    await page.fill('#field-e', '10');
    await page.click('#predict-button');
    check((await page.evaluate(() => document.activeElement.id)) === 'field-e', 'sending with a refused value puts the focus on it');

    // --- A catalogue dropped on the page: the command line's records. ---
    // The progress bar is not shown before a scan.
    check(await page.$eval('#scan-progress', (p) => p.hidden && getComputedStyle(p).display === 'none'),
      'no progress bar before a scan');
    const comets = readFileSync(join(source, 'tests', 'data', 'ELEMENTS.COMET'), 'utf8').split('\n');
    // Among the lines, one that cannot be read holding an odd number of
    // quotes, which the report quotes.
    const quoted = '  8P/Odd "quote                               50000  0.9"51616 0.96322576 113.45382 152.98217 139.38119 19921211.99978 JPL 1';
    // And an object named as a spreadsheet's formula, whose name the
    // download makes text by a leading quote (the command line keeps it).
    const formula = ' =HYPERLINK("http://evil.example/","x")'.padEnd(44, ' ') + comets[21].slice(44);
    const sample = [...comets.slice(0, 60), comets[243], formula, '  9P/Broken line                               50000  0.5xx'.padEnd(120, ' '), quoted, ...comets.slice(180, 200)].join('\n') + '\n';
    const name = 'comets-sample.txt';
    writeFileSync(join(work, name), sample);
    const all = spawnSyncText(program, ['scan', name, '--year', '2026'], work);
    const filtered = spawnSyncText(program, ['scan', name, '--year', '2026', '--max-d', '0.3', '--max-dist', '0.2'], work);
    check(all.err.includes('"0.9"51616"'), 'the command line reports the line with its quotes');
    const scans = [];
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === '/api/scan') scans.push(new URL(r.url()).searchParams);
    });
    await page.evaluate(([content, fileName]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([content], fileName, { type: 'text/plain' }));
      document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, [sample, name]);
    await page.waitForTimeout(300);
    check(scans.length === 0 && (await page.textContent('#scan-status')).startsWith('Press Scan'),
      `a dropped file waits for Scan: "${await page.textContent('#scan-status')}"`);
    const scanned = async () => {
      await page.click('#scan-button');
      await page.waitForFunction(() => document.getElementById('scan-cancel').hidden && document.getElementById('scan-status').textContent.startsWith('shower scan:'));
    };
    const download = async () => {
      const [file] = await Promise.all([page.waitForEvent('download'), page.click('#download-csv')]);
      return readFileSync(await file.path(), 'utf8');
    };
    // Every record: no filters.
    await page.fill('#scan-from', '2026');
    await page.fill('#filter-d', '');
    await page.fill('#filter-dist', '');
    await scanned();
    same([scans.length, scans[0]?.get('year'), scans[0]?.has('max_d'), scans[0]?.has('max_dist')], [1, '2026', false, false],
      'Scan sends the year and no filter when none is given');
    const expectedRecords = all.out.split('\n').length - 2;
    check((await page.getAttribute('#scan-bar', 'value')) === (await page.getAttribute('#scan-bar', 'max')), 'the progress bar is full at the end');
    const closing = all.err.trim().split('\n').pop();
    same(await page.textContent('#scan-status'), closing, 'the scan\u2019s closing line is the command line\u2019s');
    same((await page.textContent('#scan-problems-text')).split('\n'), all.err.trim().split('\n').slice(0, -1),
      'the lines not taken, as scan reports them (one holding quotes too)');
    check(all.out.includes('\n"=HYPERLINK('), 'the command line keeps the name that begins as a formula');
    const asText = (csv) => csv.replaceAll('\n"=HYPERLINK(', '\n"\'=HYPERLINK(');
    check((await download()) === asText(all.out),
      'the download without filters is scan\u2019s CSV, byte for byte, but for the formula made text');
    // A page at a time, in the order of the scan.
    const names = [];
    let pages = 0;
    for (;;) {
      const shown = await page.$$eval('#candidates tbody tr td:first-child', (t) => t.map((x) => x.textContent));
      check(shown.length <= PAGE_ROWS, `page ${pages + 1}: ${shown.length} rows, at most ${PAGE_ROWS}`);
      names.push(...shown);
      pages++;
      if (await page.$eval('#page-next', (b) => b.disabled)) break;
      await page.click('#page-next');
    }
    check(pages === Math.ceil(expectedRecords / PAGE_ROWS) && pages > 1, `${pages} pages of ${PAGE_ROWS} rows`);
    same(names, csvParseRows(all.out).slice(1).map((f) => f[0]), 'the pages hold every record in the order of the scan');
    const headers = await page.$$eval('#candidates thead th', (t) => t.map((x) => x.textContent));
    check(headers.includes('maximum (TT)'), 'the candidates\u2019 maximum is said to be in TT');
    // One point per object on the sky chart, the smallest D at the yellow
    // end of the colours.
    const objects = new Set(csvParseRows(all.out).slice(1).filter((f) => f[5] !== '').map((f) => f[0]));
    const points = await page.$$eval('#scan-sky-chart path.radiant', (p) => p.map((x) => x.dataset.label));
    same(points.sort(), [...objects].sort(), `one radiant per object on the sky chart (${points.length})`);
    // Filtered by the server: the filters go with the scan.
    await page.fill('#filter-d', '0.3');
    await page.fill('#filter-dist', '0.2');
    await scanned();
    const last = scans[scans.length - 1];
    same([last.get('max_d'), last.get('max_dist')], ['0.3', '0.2'], 'the filters are sent to the server');
    const kept = (await page.textContent('#filter-count')).match(/^([\d,]+) records/)?.[1];
    same(kept, (filtered.out.split('\n').length - 2).toLocaleString('en'), 'filtered as scan --max-d 0.3 --max-dist 0.2');
    check((await download()) === asText(filtered.out), 'the filtered download is scan --max-d 0.3 --max-dist 0.2, byte for byte');
    const colours = await page.$$eval('#scan-sky-chart g.legend rect', (r) => [r[0].getAttribute('fill'), r[r.length - 1].getAttribute('fill')]);
    // viridis runs from #440154 (dark purple) to #fde725 (yellow); D = 0 is its yellow end.
    same(colours, ['#fde725', '#440154'], 'D from yellow (0) to dark purple');
    const legendTop = await page.$$eval('#scan-sky-chart g.legend > text', (t) => t.map((x) => x.textContent));
    check(legendTop.includes('0.3'), `the colours of D span the filter, 0 to 0.3 (${legendTop.join(' ')})`);
    const named = await page.$$eval('#scan-sky-chart text.point-label', (t) => t.map((x) => x.textContent));
    const smallest = csvParseRows(filtered.out).slice(1).filter((f) => f[5] !== '').sort((a, b) => Number(a[4]) - Number(b[4]));
    const firstNames = [...new Set(smallest.map((f) => f[0]))].slice(0, 5);
    same(named.flatMap((t) => t.split(' ')).sort(), firstNames.flatMap((t) => t.split(' ')).sort(), 'the objects of the smallest D are named on the chart');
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
    await scanned();
    same(await page.textContent('#scan-status'), filtered.err.trim().split('\n').pop(), 'a chosen file is scanned as a dropped one');

    // --- A catalogue compressed with gzip: scanned as the command line scans it. ---
    const gzName = 'comets-sample.txt.gz';
    writeFileSync(join(work, gzName), gzipSync(Buffer.from(sample)));
    const gzFiltered = spawnSyncText(program, ['scan', gzName, '--year', '2026', '--max-d', '0.3', '--max-dist', '0.2'], work);
    await page.evaluate(([bytes, fileName]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(bytes)], fileName, { type: 'application/gzip' }));
      document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, [[...readFileSync(join(work, gzName))], gzName]);
    await scanned();
    same(await page.textContent('#scan-status'), gzFiltered.err.trim().split('\n').pop(),
      'a gzip file dropped is scanned as the command line scans it');

    // --- The search box: by name in the comet list built in, and in the catalogue chosen. ---
    const search = async (query, source = 'comets') => {
      await page.selectOption('#object-source', source);
      await page.fill('#object-search', query);
      await page.evaluate(() => { document.getElementById('object-status').textContent = ''; });
      await page.click('#object-find');
      await page.waitForFunction(() => {
        const t = document.getElementById('object-status').textContent;
        return t !== '' && t !== 'Searching…';
      });
      return {
        status: await page.textContent('#object-status'),
        names: await page.$$eval('#object-results button', (b) => b.map((x) => x.textContent)),
      };
    };
    const swift = await search('SWIFT-tuttle');
    same(swift.names, ['109P/Swift-Tuttle'], 'search: the comet list built in, by name in any case');
    await page.click('#object-results button');
    same([await page.inputValue('#field-q'), await page.inputValue('#field-incl'), await page.inputValue('#field-perihelion')],
      [per.q, per.incl, '1992-12-11.99978'], 'search: choosing a result fills the orbit form');
    await page.click('#predict-button');
    await page.waitForFunction(() => !document.getElementById('predict-button').disabled);
    const heading = await page.textContent('#result-heading');
    check(heading.includes('109P/Swift-Tuttle'), `search: the prediction is headed by the object found (${heading})`);
    // The elements' epoch goes with the object chosen: 3D/Biela's elements
    // are of 1832, and a prediction for 2029 says the year is far from them.
    const biela = await search('3D');
    same(biela.names, ['3D/Biela'], 'search: 3D/Biela by its designation');
    await page.click('#object-results button');
    check(/^\d+(\.\d+)?$/.test(await page.inputValue('#field-epoch')),
      `search: choosing a result fills the epoch of its elements (${await page.inputValue('#field-epoch')})`);
    await page.fill('#field-year', '2029');
    await page.click('#predict-button');
    await page.waitForFunction(() => !document.getElementById('predict-button').disabled);
    const bielaNote = await page.$eval('#result-epoch', (p) => (p.hidden ? '' : p.textContent));
    check(/The elements are of 1832, 197 years before/.test(bielaNote),
      `search: the note of a year far from the epoch for the object chosen (${bielaNote})`);
    // An example chosen afterwards has no epoch of its own.
    await chooseExample(page, 'Perseids');
    same(await page.inputValue('#field-epoch'), '', 'an example chosen clears the epoch of the object found before');
    const many = await search('P/');
    check(many.names.length === 20 && /objects of the comet list hold it in their names, the first 20 shown/.test(many.status),
      `search: many parts of names, the first 20 shown (${many.status})`);
    const exact = await search('tuttle');
    same(exact.names, ['8P/Tuttle', 'C/1858 R1 (Tuttle)', 'C/1861 Y1 (Tuttle)'], 'search: the exact names before the parts');
    const none = await search('xyzzy');
    check(none.names.length === 0 && none.status.startsWith('No object'), `search: none found (${none.status})`);
    // In the catalogue chosen (the gzip file dropped above), as predict --object finds it.
    const encke = await search('2p', 'file');
    same(encke.names, ['2P/Encke'], 'search: in the catalogue chosen for the scan, gzip as it is');
    await page.click('#object-results button');
    const cliEncke = JSON.parse(spawnSyncText(program, ['predict', '--object', '2p', '--catalogue', gzName, '--year', '2026', '--format', 'json'], work).out);
    same(Number(await page.inputValue('#field-q')), cliEncke.orbit.q, 'search: the orbit of the catalogue as predict --object reads it');

    // A catalogue whose gzip data is cut short: the search says why it found nothing.
    const cutGz = readFileSync(join(work, gzName));
    await page.evaluate(([bytes, fileName]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(bytes)], fileName, { type: 'application/gzip' }));
      document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, [[...cutGz.subarray(0, cutGz.length >> 1)], 'cut.txt.gz']);
    const errorsBefore = pageErrors.length;
    const cut = await search('2p', 'file');
    // The browser logs the refusal (400) it was sent: expected here, once.
    const logged = pageErrors.splice(errorsBefore);
    same(logged.map((m) => /status of 400/.test(m)), [true], 'search: the refusal of the catalogue cut short is the one error logged');
    check(cut.names.length === 0 && /could not be read to its end \(line \d+: gzip data cut short/.test(cut.status) &&
      await page.$eval('#object-status', (p) => p.classList.contains('error')),
    `search: a catalogue cut short says why (${cut.status})`);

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
    // The sky chart's text on the screen, in CSS pixels.
    const fonts = await small.$$eval('#sky-chart svg text', (t) => t.map((x) => {
      const svg = x.ownerSVGElement;
      const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
      return parseFloat(getComputedStyle(x).fontSize) * scale;
    }));
    const smallestFont = Math.min(...fonts);
    check(fonts.length > 0 && smallestFont >= 11, `the sky chart's text on a phone is at least 11 px (${smallestFont.toFixed(1)} px)`);
    await phone.close();

    same(foreign, [], 'no request to any other host');
    same(pageErrors, [], 'no error in the page');
  } finally {
    await browser.close();
    child.kill('SIGINT');
    rmSync(work, { recursive: true, force: true });
  }
}

run(main);
