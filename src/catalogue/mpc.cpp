// The Minor Planet Center's one-line comet elements (its file CometEls.txt),
// in the columns of the MPC's "Export Format for Comet Orbits", section
// "Ephemerides and Orbital Elements Format"
// (https://www.minorplanetcenter.net/iau/info/CometOrbitFormat.html, also
// https://docs.minorplanetcenter.net/mpc-ops-docs/orbits/comet-orbit-format/):
//   1-4 i4 periodic comet number, 5 a1 orbit type, 6-12 a7 provisional
//   designation (packed), 15-18 i4 year, 20-21 i2 month, 23-29 f7.4 day of
//   the perihelion passage (TT), 31-39 f9.6 q [AU], 42-49 f8.6 e,
//   52-59 f8.4 argument of perihelion, 62-69 f8.4 longitude of the ascending
//   node, 72-79 f8.4 inclination [degrees, J2000.0], 82-85, 86-87 and 88-89
//   year, month and day of the epoch, 92-95 f4.1 absolute magnitude,
//   97-100 f4.0 slope parameter, 103-158 a56 designation and name,
//   160-168 a9 reference.
// The columns between them are blank and the numbers right-aligned (the
// Fortran formats write them so).
#include "catalogue/fields.hpp"

namespace shower::catalogue {

namespace {

constexpr int LAST_COLUMN = 79;  // the inclination's

// The epoch of osculation, year, month and day in columns 82-85, 86-87 and
// 88-89 (yyyymmdd, 0h TT), or none where they are blank (elements without
// an epoch, or a line that ends before them).
std::optional<double> epochOfColumns82To89(std::string_view field) {
  if (trim(field).empty()) return std::nullopt;
  const std::string what = "epoch in columns 82-89";
  if (field.size() != 8 || field.find_first_not_of("0123456789") != std::string_view::npos) {
    throw Unreadable(what + " " + quoted(field) + " is not a date yyyymmdd");
  }
  return julianDateAt0h(integer(field.substr(0, 4), what), integer(field.substr(4, 2), what),
                        integer(field.substr(6, 2), what), what);
}

}  // namespace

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
    checkLayout(line,
                {{15, 18, "the year of perihelion"},
                 {20, 21, "the month of perihelion"},
                 {23, 29, "the day of perihelion"},
                 {31, 39, "q"},
                 {42, 49, "e"},
                 {52, 59, "the argument of perihelion"},
                 {62, 69, "the node"},
                 {72, 79, "i"}},
                {{13, 14, "between the designation and the year of perihelion"},
                 {80, 81, "after i"},
                 {101, 102, "before the designation and name"}});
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
    // The name, or the designation of columns 1-12 when the name's columns
    // are blank.
    entry.name = std::string(trim(columns(line, 103, 158)));
    if (entry.name.empty()) entry.name = std::string(trim(columns(line, 1, 12)));
    entry.orbit = ParentOrbit::with_perihelion_date(q, e, peri, node, incl, tp);
    entry.orbit.epoch_jd = epochOfColumns82To89(columns(line, 82, 89));
    return entry;
  });
}

}  // namespace shower::catalogue
