// The Minor Planet Center's minor-planet orbits, one object a line: the
// lines of MPCORB.DAT, NEA.txt and its other exports of that format, in the
// columns of the MPC's "Export Format for Minor-Planet Orbits"
// (https://www.minorplanetcenter.net/iau/info/MPOrbitFormat.html, also
// https://docs.minorplanetcenter.net/mpc-ops-docs/orbits/minor-planet-orbit-format/):
//   1-7 a7 number or provisional designation (packed), 9-13 f5.2 absolute
//   magnitude H, 15-19 f5.2 slope parameter G, 21-25 a5 epoch (packed, .0
//   TT), 27-35 f9.5 mean anomaly at the epoch, 38-46 f9.5 argument of
//   perihelion, 49-57 f9.5 longitude of the ascending node, 60-68 f9.5
//   inclination [degrees, J2000.0], 71-79 f9.7 eccentricity, 81-91 f11.8
//   mean daily motion [degrees a day], 93-103 f11.7 semi-major axis [AU],
//   106 uncertainty, 108-116 reference, ..., 162-165 flags, 167-194 the
//   readable designation and name ("(433) Eros", "2019 AA").
// H and G may be blank (objects without a magnitude). The columns between
// the numbers are blank and the numbers right-aligned, as the Fortran
// formats write them. MPCORB.DAT opens with a header of text ending in a
// row of dashes, and its sections are parted by blank lines: the reader
// passes over both.
#include "catalogue/fields.hpp"

namespace shower::catalogue {

namespace {

constexpr int LAST_COLUMN = 103;  // the semi-major axis's

}  // namespace

bool looksLikeMpcOrbitLine(std::string_view line) {
  return line.size() >= LAST_COLUMN && unpackDate(columns(line, 21, 25)).has_value() &&
         isNumber(columns(line, 27, 35)) && isNumber(columns(line, 38, 46)) && isNumber(columns(line, 49, 57)) &&
         isNumber(columns(line, 60, 68)) && isNumber(columns(line, 71, 79)) && isNumber(columns(line, 81, 91)) &&
         isNumber(columns(line, 93, 103));
}

LineResult readMpcOrbitLine(std::string_view line) {
  return readLine([&] {
    if (line.size() < LAST_COLUMN) {
      throw Unreadable("line too short: " + std::to_string(line.size()) +
                       " characters, the semi-major axis ends in column 103");
    }
    checkLayout(line,
                {{9, 13, "H"},
                 {15, 19, "G"},
                 {21, 25, "the epoch"},
                 {27, 35, "the mean anomaly"},
                 {38, 46, "the argument of perihelion"},
                 {49, 57, "the node"},
                 {60, 68, "i"},
                 {71, 79, "e"},
                 {81, 91, "the mean daily motion"},
                 {93, 103, "a"}},
                {{8, 8, "between the designation and H"},
                 {104, 105, "after a"},
                 {166, 166, "before the designation and name"}});
    const std::string_view packedEpoch = columns(line, 21, 25);
    const std::optional<CalendarDate> epoch = unpackDate(packedEpoch);
    if (!epoch && packedDayBeyondItsMonth(packedEpoch)) {
      throw Unreadable("epoch in columns 21-25 " + quoted(packedEpoch) +
                       " is no date: its day is beyond the length of its month");
    }
    if (!epoch) {
      throw Unreadable("epoch in columns 21-25 " + quoted(packedEpoch) +
                       " is not a packed date (century I, J or K, two digits of the year, month and day "
                       "1-9 then A, B, C, ...)");
    }
    MeanAnomalyElements m;
    m.meanAnomaly = number(columns(line, 27, 35), "mean anomaly in columns 27-35");
    // The format writes M reduced to 0 <= M < 360 degrees: any other value
    // (1.0e+300, a column damaged) is no mean anomaly the MPC writes, and is
    // not reduced here as if it were one.
    if (!(m.meanAnomaly >= 0.0 && m.meanAnomaly < 360.0)) {
      throw OutOfRange("mean anomaly in columns 27-35 " + std::string(trim(columns(line, 27, 35))) +
                       " is out of range: accepted is from 0 to less than 360 degrees");
    }
    m.peri = number(columns(line, 38, 46), "argument of perihelion in columns 38-46");
    m.node = number(columns(line, 49, 57), "node in columns 49-57");
    m.incl = number(columns(line, 60, 68), "i in columns 60-68");
    m.e = number(columns(line, 71, 79), "e in columns 71-79");
    // n as the file gives it, even where it disagrees with Kepler's n(a) of
    // column 93-103's a: the MPC's n is the mean motion its elements were
    // fitted with (perturbed, of the osculating orbit), and the one that
    // dates the perihelion passage from M.
    m.n = number(columns(line, 81, 91), "mean daily motion in columns 81-91");
    m.a = number(columns(line, 93, 103), "a in columns 93-103");
    m.epochJd = julianDateAt0h(epoch->year, epoch->month, static_cast<int>(epoch->day), "epoch in columns 21-25");
    CatalogueEntry entry;
    entry.orbit = orbitFromMeanAnomaly(m);
    // The readable designation and name where the MPC gives them, otherwise
    // the designation of columns 1-7 unpacked, as the MPC writes it (or as
    // it stands when it is none of the packed forms).
    entry.name = std::string(trim(columns(line, 167, 194)));
    if (entry.name.empty()) entry.name = unpackDesignation(columns(line, 1, 7));
    if (entry.name.empty()) entry.name = std::string(trim(columns(line, 1, 7)));
    return entry;
  });
}

}  // namespace shower::catalogue
