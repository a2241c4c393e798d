// Fuzzing the console's fields: the input fields Iw, Fw.d and A1 read from
// arbitrary text (any length, any bytes), the console's line reads with the
// line-open rule, and the output editing of arbitrary reals, each against an
// independent reading of its rule (see fields_harness.hpp for the layout of
// an input).
#include <cstdio>
#include <cstdlib>

#include "fields_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = fuzzing::checkFields(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
