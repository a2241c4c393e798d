// The progress of a scan on standard error, when that is a terminal: one line
// redrawn in place, objects done of the total, the rate and the time left.
#pragma once

#include <chrono>
#include <string>

namespace shower::cli {

class Progress {
 public:
  // enabled: draw at all; total: objects expected, or 0 when not known.
  Progress(bool enabled, long total);
  ~Progress();

  void update(long done);
  // A message on a line of its own above the bar.
  void message(const std::string& line);
  // Clears the bar.
  void finish();

  // The bar's text for done objects of total after seconds.
  static std::string line(long done, long total, double seconds);

 private:
  void draw(long done);
  void clear();

  bool enabled_;
  long total_;
  long done_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace shower::cli
