// A failed consistency test inside a computing routine. The routine throws it
// instead of printing: the console layer writes an empty record, the message
// record and, when present, one list-directed record holding the offending
// value, and then stops the program normally.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace shower {

struct ConsistencyFailure : std::runtime_error {
  // record: the whole message record with its leading control blank, e.g.
  // "  ERROR IN SUBROUTINE `DCRIT` (ABS(ARGS).GT.1)."
  explicit ConsistencyFailure(const std::string& message,
                              std::optional<double> offending = std::nullopt)
      : std::runtime_error(message), record(message), value(offending) {}
  std::string record;
  std::optional<double> value;
};

}  // namespace shower
