// The observer's site on the page, in a real browser (Debian's chromium
// driven by playwright-core), the page loaded from a `shower serve` started
// here on a free port of the loopback address.
//
//   node web/tests/site.test.mjs --program build/shower [--browser /usr/bin/chromium]
//        [--screenshot build/web/perseids-visibility-page.png]
//
// Checks: the position button with the browser's permission fills the site
// from the position the browser gives (with the permission refused, or in a
// browser without positions, it says so); the prediction with a site gives,
// for the best method of each arc, the night in the command line's words and
// its chart (the radiant, the Sun and the Moon over the night's table,
// twilight shaded, the maximum marked at its UTC); a site out of range is
// refused before anything is sent; a scan with the site has the site's
// columns, and its download is `shower scan --site`'s CSV byte for byte;
// nothing goes to another host. And the page's words of every kind of night
// (a dark period north and south, across the date line, the midnight sun,
// the polar night, twilight all night) equal the command line's text.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { nightInWords } from '../src/visibility.js';
import { browserPath, check, program, run, same, screenshot, source, startServer } from './harness.mjs';

const shower = (args, cwd) => execFileSync(program, args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

async function chooseExample(page, name) {
  const value = await page.$eval('#example', (s, n) => [...s.options].find((o) => o.textContent.includes(n)).value, name);
  await page.selectOption('#example', value);
}

// The position the browser is given: Montreal's latitude and longitude, a
// site west of Greenwich and north, where the Perseids' radiant rises.
const POSITION = { latitude: 45.5017, longitude: -73.5673, accuracy: 20 };

// The words of each arc, by the page's module from predict's JSON, against
// the lines of predict's text for the same site.
function wordsOfEveryNight() {
  const perseids = ['--q', '0.95951616', '--e', '0.96322576', '--peri', '152.98217', '--node', '139.38119',
    '--incl', '113.45382', '--perihelion', '1992-12-11.99978', '--year', '2026'];
  const sites = [
    [['--site', '48,11,500'], 'dark'],
    [['--site', '-33.9,151.2'], 'dark'],
    [['--site', '-36.8,-180'], 'dark'],
    [['--site', '80,15'], 'midnight-sun'],
    [['--site', '-89,0'], 'polar-night'],
    [['--site', '-89,0', '--darkness', 'astronomical'], 'midnight-sun'],
  ];
  for (const [site, kind] of sites) {
    const text = shower(['predict', ...perseids, ...site]);
    const p = JSON.parse(shower(['predict', ...perseids, ...site, '--format', 'json']));
    const y = p.years[0];
    same(y.post.visibility.night_kind, kind, `${site.join(' ')}: the August night is ${kind}`);
    for (const [key, title] of [['pre', 'Pre-perihelion arc'], ['post', 'Post-perihelion arc']]) {
      const v = y[key].visibility;
      const m = y[key].methods.find((x) => x.method === v.method);
      const line = text.split('\n').find((l) => l.startsWith(`${title} (method`));
      same(nightInWords(title, v, m.max_utc, p.site.darkness), line, `${site.join(' ')}, ${key}: the command line's words`);
    }
  }
}

async function main() {
  wordsOfEveryNight();
  const { child, url } = await startServer();
  const origin = new URL(url).origin;
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: browserPath, headless: true, args });
  const work = mkdtempSync(join(tmpdir(), 'shower-site-'));
  const foreign = [];
  const pageErrors = [];
  const watch = (page) => {
    page.on('request', (r) => {
      const u = new URL(r.url());
      if (!['data:', 'blob:'].includes(u.protocol) && u.origin !== origin) foreign.push(r.url());
    });
    page.on('pageerror', (e) => pageErrors.push(String(e)));
    page.on('console', (m) => {
      if (m.type() === 'error') pageErrors.push(m.text());
    });
  };
  try {
    // --- The position granted: the fields filled from it. ---
    const granted = await browser.newContext({
      viewport: { width: 1280, height: 900 },
      acceptDownloads: true,
      geolocation: POSITION,
      permissions: ['geolocation'],
    });
    const page = await granted.newPage();
    watch(page);
    await page.goto(url);
    await page.waitForSelector('#field-q');
    await page.click('#site-locate');
    await page.waitForFunction(() => document.getElementById('site-status').textContent.startsWith('The browser'));
    same([await page.inputValue('#site-lat'), await page.inputValue('#site-lon')], ['45.5017', '-73.5673'],
      'the position button fills the latitude and longitude from the browser');
    const said = await page.textContent('#site-status');
    check(said.includes('sent to nothing but') && !(await page.$eval('#site-status', (e) => e.classList.contains('error'))),
      `the position is said to be kept here: "${said}"`);

    // --- A site refused: nothing is sent. ---
    const predicts = [];
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === '/api/predict') predicts.push(JSON.parse(r.postData()));
    });
    await chooseExample(page, 'Perseids');
    await page.fill('#field-year', '2026');
    await page.fill('#site-height', '9500');
    await page.click('#predict-button');
    await page.waitForTimeout(200);
    same([predicts.length, await page.textContent('#site-height-range')], [0, 'refused: -400 to 9000 m'],
      'a height out of range is refused on the page, with its range, before anything is sent');
    await page.fill('#site-height', '');

    // --- The prediction with the site: its night in words and its chart. ---
    await page.selectOption('#site-darkness', 'astronomical');
    await page.click('#predict-button');
    await page.waitForSelector('#result-visibility:not([hidden]) figure.visibility svg path.vis-radiant');
    same(predicts.at(-1)?.site, { lat: 45.5017, lon: -73.5673, height: 0 }, 'the site goes with the prediction');
    same([predicts.at(-1)?.darkness, predicts.at(-1)?.night], ['astronomical', true], 'with its darkness and the night\u2019s table');
    const per = await page.evaluate(() => ({
      q: document.getElementById('field-q').value,
      e: document.getElementById('field-e').value,
      peri: document.getElementById('field-peri').value,
      node: document.getElementById('field-node').value,
      incl: document.getElementById('field-incl').value,
      perihelion: document.getElementById('field-perihelion').value,
    }));
    const predictArgs = ['predict', '--q', per.q, '--e', per.e, '--peri', per.peri, '--node', per.node, '--incl', per.incl,
      '--perihelion', per.perihelion, '--year', '2026', '--site', '45.5017,-73.5673', '--darkness', 'astronomical'];
    const text = shower(predictArgs);
    const cli = JSON.parse(shower([...predictArgs, '--format', 'json', '--night']));
    const year = cli.years[0];
    const figures = await page.$$eval('#result-visibility figure.visibility', (f) => f.map((x) => ({
      arc: x.dataset.arc,
      words: x.querySelector('.night-words').textContent,
      series: [...x.querySelectorAll('path.vis-line')].map((p) => [p.dataset.series, p.getAttribute('d').split('L').length]),
      maximum: x.querySelector('.vis-maximum')?.dataset.utc,
      maximumX: Number(x.querySelector('.vis-maximum line')?.getAttribute('x1')),
      width: x.querySelector('svg').viewBox.baseVal.width,
      twilight: x.querySelectorAll('.vis-shade rect.vis-twilight').length,
      day: x.querySelectorAll('.vis-shade rect.vis-day').length,
    })));
    same(figures.map((f) => f.arc), ['pre', 'post'].filter((a) => year[a].visibility), 'a chart for the best method of each arc');
    for (const f of figures) {
      const v = year[f.arc].visibility;
      const best = year[f.arc].methods.find((m) => m.method === v.method);
      const line = text.split('\n').find((l) => l.startsWith(`${f.arc === 'pre' ? 'Pre' : 'Post'}-perihelion arc (method`));
      same(f.words, line, `${f.arc}: the night in the command line's words`);
      same(f.series, ['radiant', 'Sun', 'Moon'].map((s) => [s, v.night.length]),
        `${f.arc}: the radiant, the Sun and the Moon over the night's ${v.night.length} steps`);
      check(f.maximum === best.max_utc && f.maximumX > 0 && f.maximumX < f.width, `${f.arc}: the maximum marked at ${f.maximum}`);
      // The Sun above the horizon and in twilight at some steps of a night
      // that runs an hour beyond the dark period either side.
      check(f.twilight > 0 && f.day > 0, `${f.arc}: daylight and twilight shaded (${f.day}, ${f.twilight} steps)`);
    }
    if (screenshot) {
      await page.$eval('#result-visibility', (e) => e.scrollIntoView());
      await (await page.$('#result-visibility')).screenshot({ path: screenshot });
    }

    // --- A scan with the site: its columns, and the command line's CSV. ---
    const comets = readFileSync(join(source, 'tests', 'data', 'ELEMENTS.COMET'), 'utf8').split('\n');
    const sample = `${comets.slice(0, 40).join('\n')}\n`;
    const name = 'comets-site.txt';
    writeFileSync(join(work, name), sample);
    const scans = [];
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === '/api/scan') scans.push(new URL(r.url()).searchParams);
    });
    await page.evaluate(([content, fileName]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([content], fileName, { type: 'text/plain' }));
      document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, [sample, name]);
    await page.fill('#scan-from', '2026');
    await page.fill('#filter-d', '');
    await page.fill('#filter-dist', '');
    await page.click('#scan-button');
    await page.waitForFunction(() => document.getElementById('scan-cancel').hidden && document.getElementById('scan-status').textContent.startsWith('shower scan:'));
    const sent = scans.at(-1);
    same(['lat', 'lon', 'height', 'darkness'].map((k) => sent?.get(k)), ['45.5017', '-73.5673', '0', 'astronomical'],
      'the scan is sent with the site');
    const heads = await page.$$eval('#candidates thead th', (t) => t.map((x) => x.textContent));
    check(['maximum (TT)', 'maximum (UTC)', 'radiant alt. [°]', 'dark from (UTC)', 'highest alt. [°]'].every((h) => heads.includes(h)),
      `the table has the site's columns: ${heads.join(', ')}`);
    const [file] = await Promise.all([page.waitForEvent('download'), page.click('#download-csv')]);
    const downloaded = readFileSync(await file.path(), 'utf8');
    const expected = shower(['scan', name, '--year', '2026', '--site', '45.5017,-73.5673,0', '--darkness', 'astronomical'], work);
    check(expected.split('\n')[0].endsWith(',best_utc,best_alt'), 'the command line\u2019s CSV has the site\u2019s fields');
    check(downloaded === expected, 'the download with a site is scan --site\u2019s CSV, byte for byte');
    await granted.close();

    // --- The position refused: said so, the fields left as they are. ---
    const refused = await browser.newContext({ viewport: { width: 1280, height: 900 }, permissions: [] });
    const other = await refused.newPage();
    watch(other);
    await other.goto(url);
    await other.waitForSelector('#field-q');
    await other.click('#site-locate');
    await other.waitForFunction(() => document.getElementById('site-status').textContent.startsWith('The browser gave no'));
    const why = await other.textContent('#site-status');
    check(why.includes('permission denied') && (await other.$eval('#site-status', (e) => e.classList.contains('error'))),
      `a refused position is said to be refused: "${why}"`);
    same(await other.inputValue('#site-lat'), '', 'no latitude is made up');
    await refused.close();

    // --- A browser without positions at all. ---
    const without = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    await without.addInitScript(() => Object.defineProperty(Navigator.prototype, 'geolocation', { get: () => undefined }));
    const bare = await without.newPage();
    watch(bare);
    await bare.goto(url);
    await bare.waitForSelector('#field-q');
    await bare.click('#site-locate');
    same(await bare.textContent('#site-status'), 'This browser gives no position: type the latitude and longitude.',
      'a browser without positions is said to have none');
    await without.close();

    same(foreign, [], 'no request to any other host');
    same(pageErrors, [], 'no error in the page');
  } finally {
    await browser.close();
    child.kill('SIGINT');
    rmSync(work, { recursive: true, force: true });
  }
}

run(main);
