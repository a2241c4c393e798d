// The fields of a line: the text without its blanks, and fixed columns.
#include "text/text.hpp"

namespace shower::text {

std::string_view trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string_view columns(std::string_view line, int from, int to) {
  const size_t a = static_cast<size_t>(from - 1);
  if (a >= line.size()) return {};
  return line.substr(a, static_cast<size_t>(to - from + 1));
}

}  // namespace shower::text
