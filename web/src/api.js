// The server's JSON API, on the host the page came from (and no other).

async function json(response) {
  const text = await response.text();
  try {
    return JSON.parse(text);
  } catch {
    return { error: text || response.statusText };
  }
}

export async function getVersion() {
  const response = await fetch('/api/version');
  return json(response);
}

export async function getRanges() {
  const response = await fetch('/api/ranges');
  if (!response.ok) throw new Error(`the ranges could not be read (${response.status})`);
  return (await json(response)).fields;
}

// POST /api/predict: resolves to {ok, status, body} with predict's JSON or
// the error object.
export async function predict(options) {
  const response = await fetch('/api/predict', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(options),
  });
  return { ok: response.ok, status: response.status, body: await json(response) };
}

// POST /api/scan of a file as JSON Lines, with lines of progress:
// onStart({objects, years}) once the server has read the catalogue, then
// onLines(lines) with the complete lines of each piece that arrives (each a
// record, {"progress": {"objects", "of"}} or, last, {"summary": {...}}),
// parsed. Resolves when the answer is complete; rejects with the server's
// message.
export async function scan(file, params, { onStart, onLines, signal }) {
  const query = new URLSearchParams({ ...params, file: file.name, format: 'jsonl' });
  const response = await fetch(`/api/scan?${query}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/octet-stream', Accept: 'application/x-ndjson', 'X-Shower-Progress': '1' },
    body: file,
    signal,
  });
  if (!response.ok) {
    const body = await json(response);
    throw new Error(body.error || `the scan failed (${response.status})`);
  }
  onStart({
    objects: Number(response.headers.get('X-Shower-Objects')),
    years: Number(response.headers.get('X-Shower-Years')),
  });
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let pending = '';
  const take = (text) => {
    pending += text;
    const end = pending.lastIndexOf('\n');
    if (end < 0) return;
    const lines = pending.slice(0, end).split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));
    pending = pending.slice(end + 1);
    onLines(lines);
  };
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    take(decoder.decode(value, { stream: true }));
  }
  take(`${decoder.decode()}\n`);
}

// The objects of a name: in the comet list built into the program, or, with
// a file, in that catalogue (its bytes sent as they are). Resolves with
// {name, catalogue, exact, count, objects: [{name, line, q, e, peri, node,
// incl, tp, perihelion_date}, ...]}; rejects with the server's message.
export async function findObjects(name, file = null) {
  const query = new URLSearchParams({ name, ...(file ? { file: file.name } : {}) });
  const response = file
    ? await fetch(`/api/objects?${query}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/octet-stream' },
      body: file,
    })
    : await fetch(`/api/comets?${query}`);
  const body = await json(response);
  if (!response.ok) throw new Error(body.error || `the search failed (${response.status})`);
  return body;
}
