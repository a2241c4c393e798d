#include "cli/inputs.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/commands.hpp"
#include "text/text.hpp"

namespace shower::cli {

std::vector<Input> openInputs(const std::vector<std::string>& files) {
  std::vector<Input> inputs;
  bool stdinNamed = false;
  for (const std::string& f : files) {
    Input input;
    if (f == "-") {
      if (stdinNamed) throw UsageError("standard input (-) is named more than once");
      stdinNamed = true;
      input.shown = "stdin";
      input.in = &std::cin;
    } else {
      input.shown = f;
      struct stat st {};
      if (::stat(f.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        throw UsageError("cannot read " + f + ": " + std::strerror(EISDIR));
      }
      input.file = std::make_unique<std::ifstream>(f, std::ios::binary);
      if (!*input.file) throw UsageError("cannot open " + f + ": " + std::strerror(errno));
      input.in = input.file.get();
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

void checkObjectQuery(const std::string& query) {
  if (ObjectQuery(query).text().empty()) {
    throw UsageError("--object " + text::quoted(query) + ": the name is empty");
  }
}

void findObjects(std::vector<CatalogueReader>& readers, ObjectFinder& finder) {
  CatalogueEntry e;
  for (CatalogueReader& reader : readers) {
    while (reader.next(e)) finder.offer(e, reader.file());
  }
}

}  // namespace shower::cli
