// Reading CSV as it arrives: records split by line ends outside quotes, each
// kept with its own text (a line of the download is the line received).

export function splitFields(record) {
  const fields = [];
  let field = '';
  let quoted = false;
  for (let k = 0; k < record.length; k++) {
    const c = record[k];
    if (quoted) {
      if (c === '"') {
        if (record[k + 1] === '"') {
          field += '"';
          k++;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      fields.push(field);
      field = '';
    } else {
      field += c;
    }
  }
  fields.push(field);
  return fields;
}

// Feed it text in pieces; it calls onRecord(text, fields) for every complete
// record (text without its line end).
export class CsvStream {
  constructor(onRecord) {
    this.onRecord = onRecord;
    this.pending = '';
  }

  push(text) {
    this.pending += text;
    let start = 0;
    let quoted = false;
    for (let k = 0; k < this.pending.length; k++) {
      const c = this.pending[k];
      if (c === '"') quoted = !quoted;
      else if (c === '\n' && !quoted) {
        let end = k;
        if (end > start && this.pending[end - 1] === '\r') end--;
        const record = this.pending.slice(start, end);
        this.onRecord(record, splitFields(record));
        start = k + 1;
      }
    }
    this.pending = this.pending.slice(start);
  }

  end() {
    if (this.pending.length > 0) {
      const record = this.pending;
      this.pending = '';
      this.onRecord(record, splitFields(record));
    }
  }
}
