// The layout of the fixed-column formats: blank columns between the fields,
// and numbers that end in the last column of their field.
#include "catalogue/fields.hpp"

namespace shower::catalogue {

namespace {

std::string span(int from, int to) {
  return from == to ? "column " + std::to_string(from)
                    : "columns " + std::to_string(from) + "-" + std::to_string(to);
}

// The first column of from..to that is not blank, or 0.
int notBlank(std::string_view line, int from, int to) {
  for (int c = from; c <= to && static_cast<size_t>(c) <= line.size(); ++c) {
    if (!text::isBlank(line[static_cast<size_t>(c - 1)])) return c;
  }
  return 0;
}

[[noreturn]] void shifted(std::string_view line, int column, const std::string& where) {
  throw Unreadable("columns shifted: column " + std::to_string(column) + ", " + where + ", holds " +
                   quoted(line.substr(static_cast<size_t>(column - 1), 1)) + " where a blank belongs");
}

}  // namespace

void checkLayout(std::string_view line, std::initializer_list<Column> fields, std::initializer_list<Gap> gaps) {
  const Column* previous = nullptr;
  for (const Column& f : fields) {
    if (previous) {
      if (const int c = notBlank(line, previous->to + 1, f.from - 1)) {
        shifted(line, c, std::string("between ") + previous->name + " and " + f.name);
      }
    }
    const std::string_view field = columns(line, f.from, f.to);
    if (!trim(field).empty() && static_cast<size_t>(f.to) <= line.size() && text::isBlank(field.back())) {
      throw Unreadable("columns shifted: " + std::string(f.name) + " in " + span(f.from, f.to) + " " +
                       quoted(trim(field)) + " does not end in column " + std::to_string(f.to));
    }
    previous = &f;
  }
  for (const Gap& g : gaps) {
    if (const int c = notBlank(line, g.from, g.to)) shifted(line, c, g.where);
  }
}

}  // namespace shower::catalogue
