// Catalogues of parent orbits: JPL's comet list, the Minor Planet Center's
// one-line comet elements and minor-planet orbits, and CSV files with named
// columns. The format is recognised from the content of the first lines.
//
// Lines are read up to 1 MiB (1,048,576 bytes, the line end not counted): a
// longer line is reported as a line that cannot be read, without being held
// in memory, and the reading goes on at the next line. The numbers are read
// alike under every C locale (the decimal point is '.'). The fixed columns
// must stand where their format puts them (a line shifted by a character is
// refused); a quoted CSV field may run over 8 lines at most (a quote not
// closed by then is reported at its line, and the lines after it are read).
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "shower/orbit.hpp"
#include "shower/uncertainty.hpp"

namespace shower {

enum class CatalogueFormat {
  JplComets,  // two header lines, then fixed columns (name 1-44, q 53-63, ...)
  MpcComets,  // the Minor Planet Center's one-line comet elements
  MpcOrbits,  // the Minor Planet Center's minor-planet orbits (MPCORB.DAT, NEA.txt): mean anomaly at an epoch
  Csv,        // a header line naming the columns name,q,e,peri,node,incl and tp or peri_year,peri_month,peri_day
  Unknown,    // none of these (nothing is read)
};

// The format's name in words ("JPL comet list", ...).
const char* catalogue_format_name(CatalogueFormat format);

// One object of a catalogue.
struct CatalogueEntry {
  std::string name;
  ParentOrbit orbit;
  std::int64_t line = 0;  // line number in its file, from 1
  // The 1-sigma uncertainties of the elements, where the catalogue gives
  // them (the sigma columns of a CSV catalogue).
  std::optional<OrbitUncertainty> uncertainty = std::nullopt;
};

// A line that was not taken: unreadable (a field that is not a number, a
// line too short or too long, fixed columns shifted, a quote never closed,
// a file of no known format) or with elements outside the accepted ranges.
struct CatalogueProblem {
  std::string file;  // as given to the reader (a message shows it with its control characters escaped)
  std::int64_t line = 0;
  std::string reason;
  bool unreadable = false;  // false: read, but outside the ranges
};

struct Catalogue {
  // The format recognised: Unknown for an empty file (nothing in it, nothing
  // wrong) and for one of no known format (its problem says so), as for a
  // catalogue not read yet.
  CatalogueFormat format = CatalogueFormat::Unknown;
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
// hand: for catalogues of any length. Blank lines are passed over, and so
// is the header of the MPC's minor-planet orbits; every other line is an
// object or a problem.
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

  // When set, asked between lines and at least every 64 KiB of a long line:
  // once it says true, next() reads no more and returns false, as at the end
  // of the input (an endless line, or a stream of lines that are no objects,
  // can be stopped; a read that waits for input cannot).
  void stop_when(std::function<bool()> stop);

  // The next object; false at the end of the input.
  bool next(CatalogueEntry& entry);

  CatalogueFormat format();
  const std::string& file() const;
  std::int64_t entries() const;       // objects read so far
  std::int64_t unreadable() const;    // problems of lines that could not be read (those below included)
  std::int64_t out_of_range() const;  // lines read whose elements lie outside the ranges
  // True once the file has been found to be no catalogue of a known format
  // (or a CSV whose header lacks columns needed): its one problem is counted
  // in unreadable(), but it stands for no object, and nothing is read.
  bool not_a_catalogue() const;
  // True once a read error, damaged or truncated gzip data, or memory that
  // ran out ended the reading before the end of the file: what followed is
  // unknown (its problem says where).
  bool cut_short() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace shower
