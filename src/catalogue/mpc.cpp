// The Minor Planet Center's one-line comet elements (its file CometEls.txt):
// columns 1-4 periodic number, 5 orbit type, 6-12 provisional designation
// (packed), 15-18 year, 20-21 month, 23-29 day of the perihelion passage
// (TT), 31-39 q [AU], 42-49 e, 52-59 omega, 62-69 Omega, 72-79 i [degrees,
// J2000.0], 82-89 epoch, 92-95 and 97-100 magnitude parameters, 103-158
// designation and name, 160-168 reference.
#include "catalogue/fields.hpp"

namespace shower::catalogue {

namespace {
constexpr int LAST_COLUMN = 79;  // the inclination's
}

bool looksLikeMpcLine(std::string_view line) {
  return line.size() >= LAST_COLUMN && isNumber(columns(line, 15, 18)) &&
         isNumber(columns(line, 20, 21)) && isNumber(columns(line, 23, 29)) &&
         isNumber(columns(line, 31, 39)) && isNumber(columns(line, 42, 49)) &&
         isNumber(columns(line, 52, 59)) && isNumber(columns(line, 62, 69)) &&
         isNumber(columns(line, 72, 79));
}

LineResult readMpcLine(std::string_view line) {
  return readLine([&] {
    if (line.size() < LAST_COLUMN) {
      throw Unreadable("line too short: " + std::to_string(line.size()) +
                       " characters, the inclination ends in column 79");
    }
    CalendarDate tp;
    tp.year = integer(columns(line, 15, 18), "year of perihelion in columns 15-18");
    tp.month = integer(columns(line, 20, 21), "month of perihelion in columns 20-21");
    tp.day = number(columns(line, 23, 29), "day of perihelion in columns 23-29");
    const double q = number(columns(line, 31, 39), "q in columns 31-39");
    const double e = number(columns(line, 42, 49), "e in columns 42-49");
    const double peri = number(columns(line, 52, 59), "argument of perihelion in columns 52-59");
    const double node = number(columns(line, 62, 69), "node in columns 62-69");
    const double incl = number(columns(line, 72, 79), "i in columns 72-79");
    CatalogueEntry entry;
    entry.name = std::string(trim(columns(line, 103, 158)));
    if (entry.name.empty()) entry.name = std::string(trim(columns(line, 1, 12)));
    entry.orbit = ParentOrbit::with_perihelion_date(q, e, peri, node, incl, tp);
    return entry;
  });
}

}  // namespace shower::catalogue
