// The largest error of a cross-check over many cases, as the check prints it
// and compares it with its tolerance. A NaN loses every comparison: kept with
// std::max it would leave the largest error as it was and the check would
// pass. Here an error that is not a finite number fails the test at once,
// naming its case, and the largest error becomes that value, so that the
// final comparison fails as well.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace support {

class LargestError {
 public:
  // Takes the error err of one case; label names the case in a failure.
  void add(double err, const std::string& label = "") {
    if (!std::isfinite(err)) {
      ADD_FAILURE() << "error that is not a finite number: " << err
                    << (label.empty() ? "" : " (" + label + ")");
      if (std::isfinite(largest_)) largest_ = err;
      return;
    }
    if (err > largest_) largest_ = err;
  }
  double value() const { return largest_; }

 private:
  double largest_ = 0.0;
};

}  // namespace support
