// Fuzzing a whole session: the fuzzer's bytes are what the user types, line
// by line. Whatever they are, the session must end by the ordinary stop or by
// the input diagnostic, and every line it writes must be one of the program's
// records with every numeric field a properly edited number or asterisks. At
// most two computations are run per input (see session_harness.hpp).
#include <cstdio>
#include <cstdlib>

#include "session_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::Outcome o =
      fuzzing::runBounded(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string fault = fuzzing::judge(o);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n--- standard output of the session:\n%s\n", fault.c_str(),
                 o.out.c_str());
    std::abort();
  }
  return 0;
}
