// Catalogues of parent orbits: JPL's comet list, the Minor Planet Center's
// one-line comet elements, and CSV files with named columns. The format is
// recognised from the content of the first lines.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "shower/orbit.hpp"

namespace shower {

enum class CatalogueFormat {
  JplComets,  // two header lines, then fixed columns (name 1-44, q 53-63, ...)
  MpcComets,  // the Minor Planet Center's one-line comet elements
  Csv,        // a header line naming the columns name,q,e,peri,node,incl and tp or peri_year,peri_month,peri_day
  Unknown,    // none of these (nothing is read)
};

// The format's name in words ("JPL comet list", ...).
const char* catalogue_format_name(CatalogueFormat format);

// One object of a catalogue.
struct CatalogueEntry {
  std::string name;
  ParentOrbit orbit;
  int line = 0;  // line number in its file, from 1
};

// A line that was not taken: unreadable (a field that is not a number, a
// line too short, a file of no known format) or with elements outside the
// accepted ranges.
struct CatalogueProblem {
  std::string file;
  int line = 0;
  std::string reason;
  bool unreadable = false;  // false: read, but outside the ranges
};

struct Catalogue {
  CatalogueFormat format = CatalogueFormat::Csv;
  std::vector<CatalogueEntry> entries;
  std::vector<CatalogueProblem> problems;
};

// Reads a catalogue, recognising its format by its content. file: the name
// used in the problems reported.
Catalogue read_catalogue(std::istream& in, const std::string& file);
// The same from a file ("-" for standard input is the caller's business).
// Throws std::runtime_error when the file cannot be opened.
Catalogue read_catalogue_file(const std::string& path);

// Reads a catalogue one object at a time, holding no more than the line at
// hand: for catalogues of any length. Blank lines are passed over; every
// other line is an object or a problem.
//
//   CatalogueReader reader(in, "comets.txt");
//   reader.on_problem([](const CatalogueProblem& p) { ... });
//   CatalogueEntry entry;
//   while (reader.next(entry)) { ... }
class CatalogueReader {
 public:
  // The stream must outlive the reader. The format is recognised at the first
  // call of next() or format().
  CatalogueReader(std::istream& in, std::string file);
  ~CatalogueReader();
  CatalogueReader(CatalogueReader&&) noexcept;
  CatalogueReader& operator=(CatalogueReader&&) noexcept;

  // Called for each line not taken, as it is met (otherwise problems are
  // only counted).
  void on_problem(std::function<void(const CatalogueProblem&)> handler);

  // The next object; false at the end of the input.
  bool next(CatalogueEntry& entry);

  CatalogueFormat format();
  const std::string& file() const;
  long entries() const;       // objects read so far
  long unreadable() const;    // lines that could not be read
  long out_of_range() const;  // lines read whose elements lie outside the ranges

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace shower
