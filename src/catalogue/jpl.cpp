// JPL's comet list: two header lines (column names, then a rule of dashes),
// then one comet a line in fixed columns: name 1-44, epoch 45-51 (the epoch
// of osculation as a Modified Julian Date, TT; its rule of dashes begins in
// column 45, and the epochs of seven characters of the ancient comets fill
// it, -9480 for 3D/Biela's elements of 1832), q 53-63 [AU], e 65-74, i 76-84, omega 86-94,
// Omega 96-104 [degrees, ecliptic and equinox J2000.0], perihelion time
// yyyymmdd.ddddd 106-119 (TT; the year may carry a sign), reference 121 on.
// The columns between the numbers are blank and the numbers right-aligned.
#include "catalogue/fields.hpp"

namespace shower::catalogue {

namespace {

constexpr int LAST_COLUMN = 119;

// The perihelion time yyyymmdd.ddddd: the year is whatever stands before the
// month's two digits.
CalendarDate perihelionDate(std::string_view field) {
  const std::string what = "perihelion time in columns 106-119";
  const std::string_view t = trim(field);
  const size_t point = std::min(t.find('.'), t.size());
  if (point < 5 || !isNumber(t)) throw Unreadable(what + " " + quoted(t) + " is not a date yyyymmdd.ddddd");
  CalendarDate d;
  d.year = integer(t.substr(0, point - 4), what);
  d.month = integer(t.substr(point - 4, 2), what);
  d.day = number(t.substr(point - 2), what);
  return d;
}

}  // namespace

bool isJplHeaderRule(std::string_view line) {
  return !line.empty() && line.front() == '-' && line.find_first_not_of("- ") == std::string_view::npos;
}

bool looksLikeJplLine(std::string_view line) {
  return line.size() >= LAST_COLUMN && isNumber(columns(line, 53, 63)) &&
         isNumber(columns(line, 65, 74)) && isNumber(columns(line, 76, 84)) &&
         isNumber(columns(line, 86, 94)) && isNumber(columns(line, 96, 104)) &&
         isNumber(columns(line, 106, 119));
}

LineResult readJplLine(std::string_view line) {
  return readLine([&] {
    if (line.size() < LAST_COLUMN) {
      throw Unreadable("line too short: " + std::to_string(line.size()) +
                       " characters, the perihelion time ends in column 119");
    }
    checkLayout(line,
                {{45, 51, "the epoch"},
                 {53, 63, "q"},
                 {65, 74, "e"},
                 {76, 84, "i"},
                 {86, 94, "the argument of perihelion"},
                 {96, 104, "the node"},
                 {106, 119, "the perihelion time"}},
                {{120, 120, "after the perihelion time"}});
    const double q = number(columns(line, 53, 63), "q in columns 53-63");
    const double e = number(columns(line, 65, 74), "e in columns 65-74");
    const double incl = number(columns(line, 76, 84), "i in columns 76-84");
    const double peri = number(columns(line, 86, 94), "argument of perihelion in columns 86-94");
    const double node = number(columns(line, 96, 104), "node in columns 96-104");
    const CalendarDate tp = perihelionDate(columns(line, 106, 119));
    CatalogueEntry entry;
    entry.name = std::string(trim(columns(line, 1, 44)));
    entry.orbit = ParentOrbit::with_perihelion_date(q, e, peri, node, incl, tp);
    // MJD = JD - 2400000.5, the Modified Julian Date's definition (its day
    // begins at midnight, the Julian date's at noon). A blank epoch is none.
    const std::string_view epoch = trim(columns(line, 45, 51));
    if (!epoch.empty()) {
      entry.orbit.epoch_jd =
          epochJulianDate(number(epoch, "epoch in columns 45-51") + 2400000.5, "Julian date of the epoch");
    }
    return entry;
  });
}

}  // namespace shower::catalogue
