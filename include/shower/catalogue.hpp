// Catalogues of parent orbits: JPL's comet list, the Minor Planet Center's
// one-line comet elements, and CSV files with named columns.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "shower/orbit.hpp"

namespace shower {

enum class CatalogueFormat {
  JplComets,  // two header lines, then fixed columns (name 1-44, q 53-63, ...)
  MpcComets,  // the Minor Planet Center's one-line comet elements
  Csv,        // a header line naming the columns name,q,e,peri,node,incl and tp or peri_year,peri_month,peri_day
};

// One object of a catalogue.
struct CatalogueEntry {
  std::string name;
  ParentOrbit orbit;
  int line = 0;  // line number in its file, from 1
};

// A line that was not taken: unreadable (a field that is not a number, a
// line too short) or with elements outside the accepted ranges.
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

}  // namespace shower
