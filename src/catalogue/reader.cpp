// Reading a catalogue one object at a time, its format recognised from the
// first lines:
//   - a first line with a comma that is no data line of the fixed-column
//     formats: a CSV header;
//   - a second line that is a rule of dashes: JPL's comet list with its two
//     header lines (or the MPC's minor-planet orbits under a header of
//     column names, when the line after the rule is one of them);
//   - a first line whose fixed columns hold the Minor Planet Center's
//     elements (comets or minor planets), or JPL's (a list without its
//     header);
//   - a header of text ending in a row of dashes within MPC_HEADER_LINES
//     lines, followed by the MPC's minor-planet orbits (MPCORB.DAT).
// Lines longer than text::LINE_LIMIT are reported and passed over unread; a
// read error, or memory that runs out, ends the reading with a problem that
// says so.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "catalogue/reading.hpp"

namespace shower {

using catalogue::CsvColumns;
using catalogue::LineResult;

const char* catalogue_format_name(CatalogueFormat format) {
  switch (format) {
    case CatalogueFormat::JplComets: return "JPL comet list";
    case CatalogueFormat::MpcComets: return "MPC one-line comet elements";
    case CatalogueFormat::MpcOrbits: return "MPC minor-planet orbits";
    case CatalogueFormat::Csv: return "CSV";
    case CatalogueFormat::Unknown: return "unknown";
  }
  return "unknown";
}

namespace catalogue {

Reading::Reading(std::istream& in, std::string file) : in_(&in), lines_(in), file_(std::move(file)) {}

// The next line from the input with its number; false at the end. A line
// end CR and a byte-order mark at the start of the file are dropped.
bool Reading::readRaw(Line& line) {
  if (ended_) return false;
  if (firstLine_) openInput();
  current_ = lineNo_ + 1;
  const text::LineReader::Got got = lines_.next(line.text);
  if (got == text::LineReader::Got::End) {
    ended_ = true;
    // A failed read is not the end of the catalogue: what follows is lost,
    // and the scan must say so (and end with status 1).
    // It is reported when the lines read before it have had their problems
    // (those held for the recognition of the format, or of a quoted CSV
    // record, come later than this read), so that the problems come in the
    // order of their lines.
    if (in_->bad()) {
      cutShort_ = true;
      const std::string gzipError = gzip_.buffer ? gzip_.buffer->error() : std::string();
      cut_ = Cut{lineNo_ + 1, (gzipError.empty() ? std::string("read error") : gzipError) +
                                  ": the rest of the file could not be read"};
    }
    return false;
  }
  line.number = ++lineNo_;
  line.tooLong = got == text::LineReader::Got::TooLong;
  if (firstLine_ && line.text.rfind("\xEF\xBB\xBF", 0) == 0) line.text.erase(0, 3);
  firstLine_ = false;
  return true;
}

// A gzip file is read through its decompression, every format alike.
void Reading::openInput() {
  std::istream& in = openMaybeGzip(*in_, gzip_);
  if (&in == in_) return;
  in_ = &in;
  lines_ = text::LineReader(in);
  if (stop_) lines_.stopWhen(stop_);
}

bool Reading::nextLine(Line& line) {
  if (!ahead_.empty()) {
    line = std::move(ahead_.front());
    ahead_.pop_front();
    current_ = line.number;
    return true;
  }
  return readRaw(line);
}

void Reading::reportCut() {
  if (!cut_) return;
  Cut c = std::move(*cut_);
  cut_.reset();
  problem(c.line, std::move(c.reason), true);
}

void Reading::problem(std::int64_t line, std::string reason, bool isUnreadable) {
  ++(isUnreadable ? unreadable_ : outOfRange_);
  if (handler_) handler_(CatalogueProblem{file_, line, std::move(reason), isUnreadable});
}

void Reading::tooLong(const Line& line) {
  problem(line.number,
          "line too long: more than " + std::to_string(text::LINE_LIMIT) +
              " characters (1 MiB), the longest line read; it is passed over",
          true);
}

// Memory ran out (std::bad_alloc) while a line was read or taken apart: what
// is held is let go, and the rest of the file is not read.
void Reading::outOfMemory() {
  ahead_.clear();
  ahead_.shrink_to_fit();
  csv_.reset();
  finished_ = ended_ = cutShort_ = true;
  problem(current_, "memory ran out: the rest of the file was not read", true);
}

void Reading::recognise() {
  recognised_ = true;
  Line first, second;
  for (;;) {
    if (!readRaw(first)) {
      finished_ = true;  // empty: no objects and nothing wrong
      return;
    }
    if (first.tooLong) {
      tooLong(first);
    } else if (!trim(first.text).empty()) {
      break;
    }
  }
  bool hasSecond = readRaw(second);
  if (hasSecond && second.tooLong) {
    // Not the rule of JPL's header; taken as a data line, in its turn.
    ahead_.push_back(std::move(second));
    hasSecond = false;
  }
  const std::string& l1 = first.text;
  const bool mpc = looksLikeMpcLine(l1);
  const bool jpl = looksLikeJplLine(l1);
  const bool orbits = looksLikeMpcOrbitLine(l1);
  if (l1.find(',') != std::string::npos && !mpc && !jpl && !orbits) {
    format_ = CatalogueFormat::Csv;
    if (hasSecond) ahead_.push_front(std::move(second));
    try {
      csv_.emplace(splitCsv(l1));
    } catch (const Unreadable& u) {
      // A header of text with a comma in its first line may still be the
      // MPC's, above its minor-planet orbits.
      const std::int64_t at = first.number;
      std::deque<Line> read;
      read.push_back(std::move(first));
      for (Line& l : ahead_) read.push_back(std::move(l));
      ahead_.clear();
      if (mpcOrbitsAfterHeader(std::move(read))) {
        csv_.reset();
        format_ = CatalogueFormat::MpcOrbits;
        return;
      }
      problem(at, u.what(), true);
      finished_ = notACatalogue_ = true;
      ahead_.clear();
    }
    return;
  }
  if (hasSecond && isJplHeaderRule(second.text)) {
    // Column names and their rule: JPL's list, or the MPC's minor-planet
    // orbits when the first line after the rule is one of them.
    Line third;
    while (readRaw(third)) {
      if (third.tooLong || !trim(third.text).empty()) {
        const bool orbitLine = !third.tooLong && looksLikeMpcOrbitLine(third.text) && !looksLikeJplLine(third.text);
        format_ = orbitLine ? CatalogueFormat::MpcOrbits : CatalogueFormat::JplComets;
        ahead_.push_back(std::move(third));
        return;
      }
    }
    format_ = CatalogueFormat::JplComets;
    return;
  }
  if (hasSecond) ahead_.push_front(std::move(second));
  ahead_.push_front(std::move(first));
  // A first line that cannot be read may be a faulty object of a catalogue
  // whose next line reads: the format is the next line's, and the first line
  // is reported as a line of that format, with its reason.
  const bool unknownFirst = !mpc && !jpl && !orbits && hasSecond;
  const bool mpcNext = unknownFirst && looksLikeMpcLine(ahead_[1].text);
  const bool orbitsNext = unknownFirst && !mpcNext && looksLikeMpcOrbitLine(ahead_[1].text);
  const bool jplNext = unknownFirst && !mpcNext && !orbitsNext && looksLikeJplLine(ahead_[1].text);
  if (mpc || mpcNext) {
    format_ = CatalogueFormat::MpcComets;
  } else if (orbits || orbitsNext) {
    format_ = CatalogueFormat::MpcOrbits;
  } else if (jpl || jplNext) {
    format_ = CatalogueFormat::JplComets;
  } else {
    const std::int64_t at = ahead_.front().number;
    std::deque<Line> read = std::move(ahead_);
    ahead_.clear();
    if (mpcOrbitsAfterHeader(std::move(read))) {
      format_ = CatalogueFormat::MpcOrbits;
      return;
    }
    problem(at,
            "not a catalogue of a known format: neither JPL's comet list (two header lines, then "
            "fixed columns), nor the Minor Planet Center's one-line comet elements or minor-planet "
            "orbits, nor CSV with a header line naming the columns name,q,e,peri,node,incl and tp or "
            "peri_year,peri_month,peri_day (or a,ma,epoch)",
            true);
    finished_ = notACatalogue_ = true;
    ahead_.clear();
  }
}

// The header of MPCORB.DAT: lines of text, the last a row of dashes, within
// MPC_HEADER_LINES lines (those read so far, `read`, counted), then the
// first object after the blank lines that follow it. True, with that line
// ahead, when it is one of the MPC's minor-planet orbits; the header's lines
// are dropped.
bool Reading::mpcOrbitsAfterHeader(std::deque<Line> read) {
  int counted = 0;
  bool rule = false;
  Line line;
  for (;;) {
    if (!read.empty()) {
      line = std::move(read.front());
      read.pop_front();
    } else if ((!rule && counted >= MPC_HEADER_LINES) || !readRaw(line)) {
      return false;
    }
    ++counted;
    if (!line.tooLong && trim(line.text).empty()) continue;
    if (rule) {
      if (line.tooLong || !looksLikeMpcOrbitLine(line.text)) return false;
      ahead_.push_back(std::move(line));
      return true;
    }
    rule = !line.tooLong && isJplHeaderRule(line.text);
  }
}

// A CSV record: its line and, while a quoted field is open at a line's end,
// the lines after it, CSV_RECORD_LINES in all at most (each scan of the
// record is linear, and there are at most that many).
LineResult Reading::readCsv(Line& line) {
  CsvFields scanned = scanCsv(line.text);
  std::string record = line.text;
  std::vector<Line> joined;
  while (scanned.open && static_cast<int>(joined.size()) + 1 < CSV_RECORD_LINES) {
    Line more;
    if (!nextLine(more)) break;
    if (more.tooLong) {
      ahead_.push_front(std::move(more));  // no part of a record: reported in its turn
      break;
    }
    record += '\n';
    record += more.text;
    joined.push_back(std::move(more));
    scanned = scanCsv(record);
  }
  if (!scanned.open && !scanned.malformed) return csv_->read(scanned.fields);
  // Never closed, or closed by a quote that cannot close a field: the lines
  // joined are read again, each on its own.
  for (auto it = joined.rbegin(); it != joined.rend(); ++it) ahead_.push_front(std::move(*it));
  LineResult r;
  if (scanned.malformed) {
    r.problem = CatalogueProblem{
        "", 0,
        std::string("quote out of place: a quoted field ") + (joined.empty() ? "" : "opened on this line ") +
            "is followed by something else than a comma or the end of the record (a quote inside a quoted "
            "field is doubled); the line is skipped" +
            (joined.empty() ? "" : " and the lines after it are read"),
        true};
    return r;
  }
  r.problem = CatalogueProblem{
      "", 0,
      "unterminated quote: a quoted field opened on this line is not closed within " +
          std::to_string(CSV_RECORD_LINES) + " lines (a quoted field may run over " +
          std::to_string(CSV_RECORD_LINES) + " lines at most); the line is skipped and the lines after it are read",
      true};
  return r;
}

bool Reading::nextEntry(CatalogueEntry& entry) {
  if (!recognised_) recognise();
  Line line;
  while (!finished_ && nextLine(line)) {
    if (line.tooLong) {
      tooLong(line);
      continue;
    }
    if (trim(line.text).empty()) continue;
    LineResult r;
    if (format_ == CatalogueFormat::Csv) {
      r = readCsv(line);
    } else if (format_ == CatalogueFormat::MpcComets) {
      r = readMpcLine(line.text);
    } else if (format_ == CatalogueFormat::MpcOrbits) {
      r = readMpcOrbitLine(line.text);
    } else {
      r = readJplLine(line.text);
    }
    if (r.entry) {
      entry = std::move(*r.entry);
      entry.line = line.number;
      ++entries_;
      return true;
    }
    problem(line.number, std::move(r.problem->reason), r.problem->unreadable);
  }
  finished_ = true;
  reportCut();
  return false;
}

bool Reading::next(CatalogueEntry& entry) {
  if (finished_ && recognised_) return false;
  try {
    return nextEntry(entry);
  } catch (const std::bad_alloc&) {
    outOfMemory();
    return false;
  }
}

CatalogueFormat Reading::format() {
  if (!recognised_) {
    try {
      recognise();
    } catch (const std::bad_alloc&) {
      outOfMemory();
    }
  }
  return format_;
}

}  // namespace catalogue

struct CatalogueReader::Impl : catalogue::Reading {
  using Reading::Reading;
};

CatalogueReader::CatalogueReader(std::istream& in, std::string file)
    : impl_(std::make_unique<Impl>(in, std::move(file))) {}
CatalogueReader::~CatalogueReader() = default;
CatalogueReader::CatalogueReader(CatalogueReader&&) noexcept = default;
CatalogueReader& CatalogueReader::operator=(CatalogueReader&&) noexcept = default;

void CatalogueReader::on_problem(std::function<void(const CatalogueProblem&)> handler) {
  impl_->onProblem(std::move(handler));
}

void CatalogueReader::stop_when(std::function<bool()> stop) { impl_->stopWhen(std::move(stop)); }

bool CatalogueReader::next(CatalogueEntry& entry) { return impl_->next(entry); }
CatalogueFormat CatalogueReader::format() { return impl_->format(); }
const std::string& CatalogueReader::file() const { return impl_->file(); }
std::int64_t CatalogueReader::entries() const { return impl_->entries(); }
std::int64_t CatalogueReader::unreadable() const { return impl_->unreadable(); }
std::int64_t CatalogueReader::out_of_range() const { return impl_->outOfRange(); }
bool CatalogueReader::not_a_catalogue() const { return impl_->notACatalogue(); }
bool CatalogueReader::cut_short() const { return impl_->cutShort(); }

Catalogue read_catalogue(std::istream& in, const std::string& file) {
  Catalogue c;
  CatalogueReader reader(in, file);
  reader.on_problem([&](const CatalogueProblem& p) { c.problems.push_back(p); });
  CatalogueEntry e;
  while (reader.next(e)) c.entries.push_back(std::move(e));
  c.format = reader.format();
  return c;
}

Catalogue read_catalogue_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return read_catalogue(in, path);
}

}  // namespace shower
