// Reading the scan records back: CSV lines split into their fields (quotes
// undone), and the numbers of the fields.
#pragma once

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace support {

// The fields of one CSV record (without its line end).
inline std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> f(1);
  bool quoted = false;
  for (size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (quoted && c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
      f.back() += '"';
      ++k;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      f.emplace_back();
    } else {
      f.back() += c;
    }
  }
  return f;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The number of a field, read back with strtod; empty for an empty field.
inline std::optional<double> number(const std::string& field) {
  if (field.empty()) return std::nullopt;
  char* end = nullptr;
  const double x = std::strtod(field.c_str(), &end);
  if (*end != '\0') return std::nullopt;
  return x;
}

// The names of the record fields, in their order.
inline const std::vector<std::string>& recordFields() {
  static const std::vector<std::string> names = {
      "name", "year", "arc", "method", "d", "alpha", "delta", "vg", "vh", "solar_longitude", "max_jd",
      "max_date", "q", "e", "peri", "node", "incl", "min_dist", "dist", "dt", "status", "epoch_jd", "max_utc"};
  return names;
}

}  // namespace support
