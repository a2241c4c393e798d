// The catalogues named on the command line: files, or standard input ("-",
// at most once), opened before anything is read; and the search of them for
// an object by its name (--object of predict and scan).
#pragma once

#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "shower/catalogue.hpp"
#include "shower/objects.hpp"

namespace shower::cli {

// An input: standard input ("-") or a file, and the name its problems show.
struct Input {
  std::string shown;
  std::unique_ptr<std::ifstream> file;
  std::istream* in = nullptr;
};

// Throws UsageError for a file that cannot be opened, a directory, or
// standard input named twice.
std::vector<Input> openInputs(const std::vector<std::string>& files);

// The text of --object, checked: a name of blanks alone is refused.
void checkObjectQuery(const std::string& query);

// Offers every object of the readers, one after the other, to the finder.
void findObjects(std::vector<CatalogueReader>& readers, ObjectFinder& finder);

}  // namespace shower::cli
