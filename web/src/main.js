// The page of `shower serve`: the orbit form and its prediction, and the
// scan of a catalogue. Everything it needs comes from the server it was
// loaded from.
import './style.css';
import { getRanges, getVersion, predict } from './api.js';
import { matchedObserved } from './match.js';
import { examples } from './examples.js';
import { OrbitForm } from './form.js';
import { ARCS, epochNote, orbitLine, renderResult } from './result.js';
import { drawSky, keepDrawn } from './sky.js';
import { drawOrbits } from './orbits.js';
import { CatalogueScan } from './catalogue.js';
import { ObjectSearch } from './search.js';
import { show } from './format.js';
import { SiteForm, drawVisibility, nightInWords } from './visibility.js';
import { CloneFields, cloneEllipses, drawClones, predictClones, renderClones } from './clones.js';

const $ = (id) => document.getElementById(id);

// Colours of the fitted orbits of the two arcs' best methods.
const ARC_COLOURS = { pre: '#d95f02', post: '#1b9e77' };

function radiantPoints(year) {
  const points = [];
  for (const arc of ARCS) {
    const data = year[arc.key];
    for (const m of data.methods) {
      if (m.status !== 'ok') continue;
      const label = arc.key === 'pre' ? `-${m.method}` : `${m.method}+`;
      points.push({
        alpha: m.alpha,
        delta: m.delta,
        d: m.d,
        arc: arc.key,
        label,
        best: data.best?.method === m.method,
        title: `${label} (${m.name}, ${arc.title.toLowerCase()}): α ${show('alpha', m.alpha)}°, δ ${show('delta', m.delta)}°, D ${show('d', m.d)}`,
      });
    }
  }
  return points;
}

function orbitsOf(result, year) {
  const orbits = [{ kind: 'parent', label: 'parent orbit', orbit: result.orbit }];
  for (const arc of ARCS) {
    const data = year[arc.key];
    if (!data.best) continue;
    const m = data.methods.find((x) => x.method === data.best.method);
    orbits.push({
      kind: 'fitted',
      label: `fitted orbit, ${arc.key}-perihelion (${m.method})`,
      colour: ARC_COLOURS[arc.key],
      orbit: { q: m.q, e: m.e, peri: m.peri, node: m.node, incl: m.incl },
    });
  }
  return orbits;
}

// What the site sees of the best method of each arc: the night in words and
// its chart.
function renderVisibility(box, result, year) {
  box.replaceChildren();
  box.hidden = !result.site;
  if (!result.site) return;
  const s = result.site;
  const head = document.createElement('h3');
  head.textContent = `Seen from latitude ${s.lat}°, longitude ${s.lon}°, height ${s.height} m (${s.darkness} darkness)`;
  box.append(head);
  for (const arc of ARCS) {
    const v = year[arc.key].visibility;
    if (!v) continue;
    const m = year[arc.key].methods.find((x) => x.method === v.method);
    const figure = document.createElement('figure');
    figure.className = 'chart visibility';
    figure.dataset.arc = arc.key;
    const words = document.createElement('figcaption');
    words.className = 'night-words';
    words.textContent = nightInWords(arc.title, v, m.max_utc, s.darkness);
    const chart = document.createElement('div');
    chart.className = 'visibility-box';
    figure.append(words, chart);
    box.append(figure);
    keepDrawn(chart, () => drawVisibility(chart, v, m.max_utc, s.darkness));
  }
}

async function boot() {
  getVersion()
    .then((v) => {
      $('version').textContent = `shower ${v.version}`;
    })
    .catch(() => {});
  let ranges;
  try {
    ranges = await getRanges();
  } catch (error) {
    $('predict-status').textContent = `The server does not answer: ${error.message}`;
    $('predict-status').classList.add('error');
    return;
  }
  const form = new OrbitForm(ranges, { elementBox: $('element-fields'), dateBox: $('date-fields') });
  const site = new SiteForm({
    box: $('site-fields'),
    locate: $('site-locate'),
    status: $('site-status'),
    geolocation: navigator.geolocation,
  });
  const cloneFields = new CloneFields($('predict-form'), $('predict-form').querySelector('.actions'));
  const select = $('example');
  examples.forEach((ex, k) => {
    const option = document.createElement('option');
    option.value = String(k);
    option.textContent = `${ex.name} (${ex.code}): ${ex.parent}`;
    select.append(option);
  });
  let observed = null;
  let found = null;  // the name of the object found by the search box, while its orbit is in the form
  select.addEventListener('change', () => {
    found = null;
    const ex = examples[Number(select.value)];
    if (select.value === '' || !ex) {
      observed = null;
      $('example-note').textContent = '';
      return;
    }
    form.set({ epoch: '', ...ex.values, year: $('field-year').value.trim() || String(new Date().getFullYear()) });
    observed = { ...ex.observed, label: ex.name };
    $('example-note').textContent =
      `Observed: radiant α ${ex.observed.alpha}°, δ ${ex.observed.delta}°, Vg ${ex.observed.vg} km/s, ` +
      `solar longitude ${ex.observed.solar_longitude}°.`;
  });
  // A value typed by hand no longer belongs to the example.
  for (const input of document.querySelectorAll('#element-fields input, #date-fields input')) {
    input.addEventListener('input', () => {
      if (input.id !== 'field-year') found = null;
      if (input.id !== 'field-year' && select.value !== '') {
        select.value = '';
        observed = null;
        $('example-note').textContent = '';
      }
    });
  }
  $('field-year').value = String(new Date().getFullYear());

  const status = $('predict-status');
  const button = $('predict-button');
  $('predict-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const options = form.options();
    const seen = site.predictMembers();
    const clones = cloneFields.members();
    if (!options || !seen || !clones) {
      status.textContent = 'A value is refused: see the field marked.';
      status.classList.add('error');
      return;
    }
    status.textContent = 'Computing…';
    status.classList.remove('error');
    button.disabled = true;
    try {
      // With uncertainties, the clones: the prediction and the clouds.
      const answer = clones.sigma
        ? await predictClones({ ...options, ...clones, match: true, ...seen })
        : await predict({ ...options, match: true, ...seen });
      if (!answer.ok) {
        status.textContent = answer.body.error ?? `The server refused the request (${answer.status}).`;
        status.classList.add('error');
        // The field the server names is marked with its words.
        if (answer.body.field) form.refuse(answer.body.field, answer.body.error);
        if (answer.body.field) cloneFields.refuse(answer.body.field, answer.body.error);
        return;
      }
      const result = clones.sigma ? answer.body.prediction : answer.body;
      const clouds = clones.sigma ? answer.body.radiants[0] : null;
      const year = result.years[0];
      $('result').hidden = false;
      const parent = select.value !== '' ? examples[Number(select.value)]?.parent : null;
      const who = parent ?? found ?? 'the orbit typed';
      $('result-heading').textContent = `Prediction for ${who}, ${year.year}`;
      $('sky-caption').textContent =
        `Radiants of ${who} in ${year.year} (α, δ, equinox 2000.0), one per method, coloured by D`;
      $('orbit-caption').textContent =
        `Orbits of ${who} and the fitted orbits on the ecliptic (x towards the vernal equinox)`;
      $('result-orbit').textContent = orbitLine(result.orbit, year.year);
      const note = epochNote(result.orbit, year);
      $('result-epoch').textContent = note;
      $('result-epoch').hidden = note === '';
      renderResult($('result-arcs'), year);
      renderVisibility($('result-visibility'), result, year);
      if (!$('result-clones')) $('result-arcs').after(Object.assign(document.createElement('div'), { id: 'result-clones' }));
      renderClones($('result-clones'), year);
      const points = radiantPoints(year);
      // The observed radiant of the shower the prediction matches, else the
      // example's own.
      const shown = matchedObserved(year) ?? observed;
      const ellipses = cloneEllipses(year);
      keepDrawn($('sky-chart'), () =>
        drawSky($('sky-chart'), points, { observed: shown, overlay: (svg, x, y) => drawClones(svg, x, y, ellipses, clouds) }));
      const orbits = orbitsOf(result, year);
      keepDrawn($('orbit-chart'), () => drawOrbits($('orbit-chart'), orbits));
      status.textContent = `Predicted for ${year.year}.`;
      $('result-heading').focus();
    } catch (error) {
      status.textContent = `The server does not answer: ${error.message}`;
      status.classList.add('error');
    } finally {
      button.disabled = false;
    }
  });

  const scan = new CatalogueScan(ranges, {
    form: $('scan-form'),
    fields: $('scan-fields'),
    drop: $('drop-zone'),
    dropFile: $('drop-file'),
    chooser: $('catalogue-file'),
    button: $('scan-button'),
    cancel: $('scan-cancel'),
    progress: $('scan-progress'),
    bar: $('scan-bar'),
    count: $('scan-count'),
    status: $('scan-status'),
    result: $('scan-result'),
    problems: $('scan-problems'),
    problemsTitle: $('scan-problems-title'),
    problemsText: $('scan-problems-text'),
    filterD: $('filter-d'),
    filterDist: $('filter-dist'),
    filterCount: $('filter-count'),
    download: $('download-csv'),
    table: $('candidates'),
    pages: $('candidate-pages'),
    pagePrevious: $('page-previous'),
    pageNext: $('page-next'),
    pageText: $('page-text'),
    sky: $('scan-sky-chart'),
    skyCaption: $('scan-sky-caption'),
    site: () => site.scanParams(),
  });

  new ObjectSearch(
    {
      input: $('object-search'),
      source: $('object-source'),
      button: $('object-find'),
      status: $('object-status'),
      results: $('object-results'),
    },
    {
      file: () => scan.file,
      choose: (object) => {
        select.value = '';
        observed = null;
        $('example-note').textContent = '';
        form.set({
          q: String(object.q),
          e: String(object.e),
          peri: String(object.peri),
          node: String(object.node),
          incl: String(object.incl),
          perihelion: object.perihelion_date,
          // The elements' epoch, as a Julian date (TT), empty when unknown.
          epoch: object.epoch_jd == null ? '' : String(object.epoch_jd),
          year: $('field-year').value.trim() || String(new Date().getFullYear()),
        });
        found = object.name;
      },
    },
  );
}

boot();
