// The reading of one catalogue, line by line: the work of CatalogueReader
// (include/shower/catalogue.hpp), here so that the tests can start its line
// count where no test input could bring it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <optional>
#include <string>

#include "catalogue/fields.hpp"
#include "catalogue/gzip.hpp"
#include "text/text.hpp"

namespace shower::catalogue {

// A quoted CSV field may hold line ends: its record then runs over this many
// lines at most (the line of the opening quote included). A quote still open
// after them is reported at its line, and the lines after it are read as
// records of their own: a stray quote costs no more than these few lines,
// and the reading stays linear in the length of the file.
constexpr int CSV_RECORD_LINES = 8;

// The header of the MPC's minor-planet orbits (MPCORB.DAT: some forty lines
// of text, the last a row of dashes) is looked for within this many lines;
// a file whose first lines are of no format and hold no such header within
// them is no catalogue.
constexpr int MPC_HEADER_LINES = 100;

class Reading;

namespace detail {
// For the tests only: numbers the lines of the reading as if `lines` lines
// had come before its input, so that numbers past 2^31 are met at once.
void countLinesFrom(Reading& reading, std::int64_t lines);
}  // namespace detail

class Reading {
 public:
  Reading(std::istream& in, std::string file);

  void onProblem(std::function<void(const CatalogueProblem&)> handler) { handler_ = std::move(handler); }
  void stopWhen(std::function<bool()> stop) {
    stop_ = stop;
    lines_.stopWhen(std::move(stop));
  }
  bool next(CatalogueEntry& entry);
  CatalogueFormat format();
  const std::string& file() const { return file_; }
  std::int64_t entries() const { return entries_; }
  std::int64_t unreadable() const { return unreadable_; }
  std::int64_t outOfRange() const { return outOfRange_; }
  bool notACatalogue() const { return notACatalogue_; }
  bool cutShort() const { return cutShort_; }

 private:
  friend void detail::countLinesFrom(Reading& reading, std::int64_t lines);

  struct Line {
    std::int64_t number = 0;
    std::string text;
    bool tooLong = false;
  };

  bool readRaw(Line& line);
  bool nextLine(Line& line);
  void problem(std::int64_t line, std::string reason, bool isUnreadable);
  void tooLong(const Line& line);
  void outOfMemory();
  void reportCut();  // the problem of a read that failed, once the lines before it are done
  void recognise();
  bool mpcOrbitsAfterHeader(std::deque<Line> read);
  bool nextEntry(CatalogueEntry& entry);
  LineResult readCsv(Line& line);

  void openInput();  // at the first line: the input itself, or its decompression

  std::istream* in_;
  text::LineReader lines_;
  GzipInput gzip_;
  std::function<bool()> stop_;
  std::string file_;
  std::function<void(const CatalogueProblem&)> handler_;
  bool recognised_ = false;
  bool ended_ = false;     // the input is read to its end (or a read error ended it)
  bool finished_ = false;  // nothing more is read (the end, or a file of no known format)
  bool notACatalogue_ = false;
  bool cutShort_ = false;  // a read error, damaged gzip data or memory run out ended the reading
  struct Cut {
    std::int64_t line;
    std::string reason;
  };
  std::optional<Cut> cut_;  // the problem of the failed read, not yet reported
  bool firstLine_ = true;  // the next line read is the first of the input
  CatalogueFormat format_ = CatalogueFormat::Unknown;
  std::optional<CsvColumns> csv_;
  std::int64_t lineNo_ = 0;   // lines read from the input
  std::int64_t current_ = 0;  // the line at hand (for a memory shortage)
  std::deque<Line> ahead_;    // lines read (for the recognition, or a quote never closed), not yet used
  std::int64_t entries_ = 0, unreadable_ = 0, outOfRange_ = 0;
};

inline void detail::countLinesFrom(Reading& reading, std::int64_t lines) { reading.lineNo_ = lines; }

}  // namespace shower::catalogue
