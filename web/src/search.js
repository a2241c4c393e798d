// The search box: a parent body found by its name, in the comet list built
// into the program (GET /api/comets) or in the catalogue chosen for a scan
// (POST /api/objects, the file's bytes as the body, gzip too). The server's
// search is the library's: the whole name, a designation (109P, C/1995 O1,
// 2003 EH1), a number (3200) or a name (Phaethon), in any case; failing any,
// the names that hold the query. Choosing a result fills the orbit form.
import { findObjects } from './api.js';

export class ObjectSearch {
  // elements: input, source (select), button, status, results (list);
  // file() the catalogue chosen for the scan, or null; choose(object) fills
  // the form with the object's orbit.
  constructor(elements, { file, choose }) {
    this.e = elements;
    this.file = file;
    this.choose = choose;
    this.e.button.addEventListener('click', () => this.find());
    this.e.input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        this.find();
      }
    });
  }

  async find() {
    const name = this.e.input.value.trim();
    const { status, results } = this.e;
    results.replaceChildren();
    status.classList.remove('error');
    if (name === '') {
      status.textContent = 'Type a name or a designation: 109P, Swift-Tuttle, C/1995 O1, 3200, Phaethon.';
      return;
    }
    const inFile = this.e.source.value === 'file';
    const file = inFile ? this.file() : null;
    if (inFile && !file) {
      status.textContent = 'Choose a catalogue file under "Scan a catalogue" first.';
      status.classList.add('error');
      return;
    }
    status.textContent = 'Searching…';
    let answer;
    try {
      answer = await findObjects(name, file);
    } catch (error) {
      status.textContent = error.message;
      status.classList.add('error');
      return;
    }
    const where = inFile ? file.name : 'the comet list';
    if (answer.count === 0) {
      status.textContent = `No object of ${where} is named “${name}”.`;
      return;
    }
    const shown = answer.objects.length;
    status.textContent =
      answer.count === 1
        ? `One object of ${where}: choose it to fill the orbit.`
        : `${answer.count.toLocaleString('en')} objects of ${where} ${answer.exact ? 'bear that name' : 'hold it in their names'}` +
          `${shown < answer.count ? `, the first ${shown} shown` : ''}: choose one.`;
    for (const object of answer.objects) {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'object-result';
      button.textContent = object.name;
      button.title = `line ${object.line} of ${answer.catalogue}: q ${object.q} AU, e ${object.e}, perihelion ${object.perihelion_date}`;
      button.addEventListener('click', () => {
        this.choose(object);
        status.textContent = `The orbit of ${object.name} (line ${object.line} of ${answer.catalogue}) is in the form.`;
      });
      item.append(button);
      results.append(item);
    }
  }
}
