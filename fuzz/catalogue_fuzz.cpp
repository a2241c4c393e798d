// Fuzzing the catalogue readers: the fuzzer's bytes are a catalogue file, of
// any format or none, read whole and one byte at a time, and the bounded
// line reader beneath them (see catalogue_harness.hpp for what is checked).
#include <cstdio>
#include <cstdlib>

#include "catalogue_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = fuzzing::checkCatalogue(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
