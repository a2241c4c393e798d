// Reading a catalogue one object at a time, its format recognised from the
// first lines:
//   - a first line with a comma that is no data line of the fixed-column
//     formats: a CSV header;
//   - a second line that is a rule of dashes: JPL's comet list with its two
//     header lines;
//   - a first line whose fixed columns hold the Minor Planet Center's
//     elements, or JPL's (a list without its header).
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "catalogue/fields.hpp"

namespace shower {

using catalogue::CsvColumns;
using catalogue::LineResult;

const char* catalogue_format_name(CatalogueFormat format) {
  switch (format) {
    case CatalogueFormat::JplComets: return "JPL comet list";
    case CatalogueFormat::MpcComets: return "MPC one-line comet elements";
    case CatalogueFormat::Csv: return "CSV";
    case CatalogueFormat::Unknown: return "unknown";
  }
  return "unknown";
}

struct CatalogueReader::Impl {
  std::istream* in = nullptr;
  std::string file;
  std::function<void(const CatalogueProblem&)> handler;
  bool recognised = false;
  bool readFailed = false;  // a read error was reported
  bool finished = false;  // nothing more is read (end of input, or a file of no known format)
  CatalogueFormat format = CatalogueFormat::Unknown;
  std::optional<CsvColumns> csv;
  int lineNo = 0;
  std::deque<std::pair<int, std::string>> ahead;  // lines read for the recognition, not yet used
  long entries = 0, unreadable = 0, outOfRange = 0;

  // The next line from the input with its number; false at the end. A line
  // end CR and a byte-order mark at the start of the file are dropped.
  bool readRaw(std::pair<int, std::string>& line) {
    if (!std::getline(*in, line.second)) {
      // A failed read is not the end of the catalogue: what follows is lost,
      // and the scan must say so (and end with status 1).
      if (in->bad() && !readFailed) {
        readFailed = true;
        problem(lineNo + 1, "read error: the rest of the file could not be read", true);
      }
      return false;
    }
    line.first = ++lineNo;
    if (!line.second.empty() && line.second.back() == '\r') line.second.pop_back();
    if (line.first == 1 && line.second.rfind("\xEF\xBB\xBF", 0) == 0) line.second.erase(0, 3);
    return true;
  }
  bool nextLine(std::pair<int, std::string>& line) {
    if (!ahead.empty()) {
      line = std::move(ahead.front());
      ahead.pop_front();
      return true;
    }
    return readRaw(line);
  }
  static bool blank(const std::string& s) { return catalogue::trim(s).empty(); }

  void problem(int line, std::string reason, bool isUnreadable) {
    ++(isUnreadable ? unreadable : outOfRange);
    if (handler) handler(CatalogueProblem{file, line, std::move(reason), isUnreadable});
  }

  void recognise() {
    recognised = true;
    std::pair<int, std::string> first, second;
    do {
      if (!readRaw(first)) {
        finished = true;  // empty: no objects and nothing wrong
        return;
      }
    } while (blank(first.second));
    const bool hasSecond = readRaw(second);
    const std::string& l1 = first.second;
    const bool mpc = catalogue::looksLikeMpcLine(l1);
    const bool jpl = catalogue::looksLikeJplLine(l1);
    if (l1.find(',') != std::string::npos && !mpc && !jpl) {
      format = CatalogueFormat::Csv;
      if (hasSecond) ahead.push_back(std::move(second));
      try {
        csv.emplace(catalogue::splitCsv(l1));
      } catch (const catalogue::Unreadable& u) {
        problem(first.first, u.what(), true);
        finished = true;
      }
      return;
    }
    if (hasSecond && catalogue::isJplHeaderRule(second.second)) {
      format = CatalogueFormat::JplComets;
      return;
    }
    ahead.push_back(std::move(first));
    if (hasSecond) ahead.push_back(std::move(second));
    if (mpc) {
      format = CatalogueFormat::MpcComets;
    } else if (jpl) {
      format = CatalogueFormat::JplComets;
    } else {
      problem(ahead.front().first,
              "not a catalogue of a known format: neither JPL's comet list (two header lines, then "
              "fixed columns), nor the Minor Planet Center's one-line comet elements, nor CSV with a "
              "header line naming the columns name,q,e,peri,node,incl and tp or "
              "peri_year,peri_month,peri_day",
              true);
      finished = true;
      ahead.clear();
    }
  }

  bool next(CatalogueEntry& entry) {
    if (!recognised) recognise();
    std::pair<int, std::string> line;
    while (!finished && nextLine(line)) {
      if (blank(line.second)) continue;
      LineResult r;
      if (format == CatalogueFormat::Csv) {
        // A quoted field may hold line ends: the record goes on.
        std::string record = std::move(line.second);
        std::pair<int, std::string> more;
        while (catalogue::openQuote(record) && nextLine(more)) record += "\n" + more.second;
        r = csv->read(catalogue::splitCsv(record));
      } else if (format == CatalogueFormat::MpcComets) {
        r = catalogue::readMpcLine(line.second);
      } else {
        r = catalogue::readJplLine(line.second);
      }
      if (r.entry) {
        entry = std::move(*r.entry);
        entry.line = line.first;
        ++entries;
        return true;
      }
      problem(line.first, std::move(r.problem->reason), r.problem->unreadable);
    }
    finished = true;
    return false;
  }
};

CatalogueReader::CatalogueReader(std::istream& in, std::string file) : impl_(std::make_unique<Impl>()) {
  impl_->in = &in;
  impl_->file = std::move(file);
}
CatalogueReader::~CatalogueReader() = default;
CatalogueReader::CatalogueReader(CatalogueReader&&) noexcept = default;
CatalogueReader& CatalogueReader::operator=(CatalogueReader&&) noexcept = default;

void CatalogueReader::on_problem(std::function<void(const CatalogueProblem&)> handler) {
  impl_->handler = std::move(handler);
}

bool CatalogueReader::next(CatalogueEntry& entry) { return impl_->next(entry); }

CatalogueFormat CatalogueReader::format() {
  if (!impl_->recognised) impl_->recognise();
  return impl_->format;
}

const std::string& CatalogueReader::file() const { return impl_->file; }
long CatalogueReader::entries() const { return impl_->entries; }
long CatalogueReader::unreadable() const { return impl_->unreadable; }
long CatalogueReader::out_of_range() const { return impl_->outOfRange; }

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
