// Judges what a whole session wrote to standard output, line by line, against
// the records the program can write: every line must be one of its fixed
// texts, or one of its table rows with every numeric field either a properly
// edited number in the range its quantity allows or a field of asterisks.
// Used by the randomized sessions, the comet catalogue sessions and the
// session fuzzer (which is why it does not depend on GoogleTest).
//
// The texts below are transcribed from the record formats of the screens,
// the dialogue and the messages, control blank included; a record is shown
// without its first character.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// How each computation of a session ended: "G" (geocentric screen), "N"
// (no-method screen), or the consistency message record as shown.
struct SessionReport {
  std::vector<std::string> problems;  // empty when every line is sound
  std::vector<std::string> endings;   // one per computation
  std::vector<int> years;             // the year of each screen header
  int geoScreens = 0, orbScreens = 0, legendScreens = 0, noMethodScreens = 0;
  int asteriskFields = 0;  // numeric fields shown as asterisks
  bool stopped = false;    // the last line is the stop message
};

namespace detail {

// A record as the screen shows it: without its control character.
inline std::string shown(const std::string& record) { return record.substr(1); }

inline std::set<std::string> shownSet(std::initializer_list<std::string> records) {
  std::set<std::string> s;
  for (const std::string& r : records) s.insert(shown(r));
  return s;
}

inline const std::set<std::string>& fixedTexts() {
  static const std::set<std::string> texts = shownSet({
      " ",
      // Dialogue.
      " PERIHELION DISTANCE IN AU _._______",
      " ECCENTRICITY _._______",
      " ARGUMENT OF PERIHELION IN DEGREES ___._____",
      " NODE IN DEGREES ___._____",
      " INCLINATION IN DEGREES ___._____",
      " DATE OF PERIHELION PASSAGE - YEAR _____",
      "    - MONTH __",
      "    - DAY __._____",
      " YEAR OF INVESTIGATION OF POTENTIAL SHOWER _____",
      " ONLY A VALUE IN THE RANGE FROM 0.0000001 TO 9.9999999 IS ACCEPTABLE.",
      " ONLY A VALUE IN THE RANGE FROM 0.0 TO 9.9999999 IS ACCEPTABLE.",
      " ONLY A VALUE IN THE RANGE FROM 0.0 TO 359.99999 DEGREES IS ACCEPTABLE.",
      " ONLY A VALUE IN THE RANGE FROM 0.0 TO 179.99999 DEGREES IS ACCEPTABLE.",
      " ONLY A VALUE IN THE RANGE FROM -9999 TO 9999 IS ACCEPTABLE.",
      " ONLY A VALUE IN THE RANGE FROM 1 TO 12 IS ACCEPTABLE.",
      " ONLY A VALUE IN THE RANGE FROM 0.0 TO 31.99999 IS ACCEPTABLE.",
      " WAIT FOR A MINUTE, PLEASE, THE COMPUTATION IS EXECUTED.",
      // Screens.
      " " + std::string(68, '-'),
      " METH.  ALPHA  DELTA    VG      VH        L     DATE-MAX.    D-DISC.",
      " FIRST/SECOND (-/+) SET OF DATA CONCERNS THE PRE-/POST-PERIHELION ARC",
      " " + std::string(58, '-'),
      " METH.     Q       E      PERI.    NODE   INCL.     D-DISC.",
      " ADDITIONAL INFORMATION:",
      "    (-)   * NO APPROACH OF PRE-PERIHELION ARC TO THE EARTH`S ORBIT *",
      "    (+)   * NO APPROACH OF POST-PERIHELION ARC TO THE EARTH`S ORBIT *",
      "       THE QUANTITIES CONCERNING THE POTENTIAL METEOR SHOWER DISPLAYED:",
      " " + std::string(77, '-'),
      " ALPHA, DELTA - EQUATORIAL COORDINATES OF RADIANT [DEGREES]",
      " VG, VH - GEOCENTRIC AND HELIOCENTRIC VELOCITIES [KM/S]",
      " L - SOLAR LONGITUDE IN THE MOMENT OF PREDICTED MAXIMUM [DEGREES]",
      " DATE-MAX. - DATE OF THE PREDICTED MAXIMUM [MONTH DAY]",
      " THE ELEMENTS OF MEAN ORBIT: Q - PERIHELION DISTANCE [AU], E - ECCENTRICITY,",
      "    PERI. - ARGUMENT OF PERIHELION [DEGREES], NODE - LONGITUDE OF NODE [DEGR.],",
      "    INCL. - INCLINATION TO ECLIPTIC [DEGREES]",
      " D-DISC. - THE VALUE OF D-DISCRIMINANT; D < 0.1 (ROUGHLY) - GOOD PREDICTION,",
      "           D > 0.5 (ROUGHLY) - UNREAL PREDICTION",
      " DIST. - DISTANCE BETWEEN THE EARTH AND PARENT BODY AT THE MOMENT OF",
      "         THE PREDICTED MAXIMUM [AU]",
      " DT - TIME ELAPSED FROM THE PASSAGE OF THE PARENT BODY THROUGH THE POINT OF ITS",
      "      ORBIT NEAREST TO THE EARTH`S ORBIT AT THE INVESTIGATED SHOWER MAXIMUM",
      "      (IF NEGATIVE, THE BODY WILL PASS THE POINT AFTER THE MAXIMUM) [DAYS]",
      " MIN. DIST. - THE MINIMUM DISTANCE BETWEEN THE GIVEN ARC OF THE PARENT BODY",
      "              AND EARTH`S ORBITS [AU]",
      " NO METHOD IS APPLICABLE FOR THIS TYPE OF PARENT BODY ORBIT.",
      // Menus.
      " OPTIONS: <E> - THE ELEMENTS OF FITTED ORBIT;",
      " OPTIONS: <G> - BACK TO THE GEOCENTRIC DATA;",
      "          <D/Y> - REPEAT OF COMPUTING WITH ANOTHER INPUT DATA/YEAR OF INVEST.;",
      "          <C> - COMMENT OF DENOTATION AND UNITS OF QUANTITIES DISPLAYED;",
      "          <E> - BACK TO THE ELEMENTS OF THE MEAN ORBIT;",
      "          <Q> - QUIT THE PROGRAM.",
      " OPTIONS: <D/Y> - REPEAT OF COMPUTING WITH ANOTHER INPUT DATA/YEAR OF INVEST.;",
  });
  return texts;
}

// The message records of the consistency tests, as shown.
inline const std::set<std::string>& messages() {
  static const std::set<std::string> texts = shownSet({
      "  ERROR IN SUBROUTINE `RADIANT` (ABS(SIN**2(HFI) + COS**2(HFI)).GT.1)",
      "  ERROR IN SUBROUTINE `RADIANT` (AV.NE.VE).",
      "  ERROR IN SUBROUTINE `RADIANT` (AV.NE.VH).",
      "  ERROR IN SUBROUTINE `RADIANT` (AVZ.NE.VEZ).",
      "  ERROR IN SUBROUTINE `RADIANT` (AVZ.NE.VHZ).",
      "  ERROR IN SUBROUTINE `RADIANT` (SIN**2(A) + COS**2(A).GT.1).",
      "  ERROR IN SUBROUTINE `DCRIT` (QUANTITY DAI.GE.4).",
      "  ERROR IN SUBROUTINE `DCRIT` (ABS(ARGS).GT.1).",
      "  ERROR IN SUBROUTINE `AMETH` (RQ.NE.1).",
      "  ERROR IN SUBROUTINE `AMETH` (QKOB.NE.1).",
      "  ERROR IN SUBROUTINE `AMETH` ((SIN**2(EB(4)) + COS**(EB(4))).GT.1).",
      "  ERROR IN SUBROUTINE `HMETH` (ABS(SIN(EB(5))).GT.1).",
      "  ERROR IN SUBROUTINE `PMETH` ((SIN**2(HFI) + COS**2(VFI).NE.1).",
      "  ERROR IN SUBROUTINE `PMETH` (ANGLE `HFI` > PI).",
  });
  return texts;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A field of an Iw or Fw.d output item. Returns false when the text is not
// what the editing can produce; sets stars when it is w asterisks.
inline bool parseF(std::string_view f, int d, double& value, bool& stars) {
  stars = f.find_first_not_of('*') == std::string_view::npos;
  if (stars) return true;
  size_t k = f.find_first_not_of(' ');
  if (k == std::string_view::npos) return false;
  std::string_view t = f.substr(k);
  bool negative = false;
  if (t.front() == '-') {
    negative = true;
    t.remove_prefix(1);
  }
  const size_t point = t.find('.');
  if (point == std::string_view::npos) return false;
  const std::string_view ip = t.substr(0, point);
  const std::string_view fp = t.substr(point + 1);
  if (static_cast<int>(fp.size()) != d) return false;
  for (char c : ip) {
    if (!isDigit(c)) return false;
  }
  for (char c : fp) {
    if (!isDigit(c)) return false;
  }
  // No leading zero: a magnitude below 1 has no digit before the point.
  if (!ip.empty() && ip.front() == '0') return false;
  value = std::strtod(std::string(t).c_str(), nullptr);
  // A value that rounds to zero is written without its sign.
  if (negative && value == 0.0) return false;
  if (negative) value = -value;
  return true;
}

inline bool parseI(std::string_view f, int& value) {
  size_t k = f.find_first_not_of(' ');
  if (k == std::string_view::npos) return false;
  std::string_view t = f.substr(k);
  const bool negative = !t.empty() && t.front() == '-';
  if (negative) t.remove_prefix(1);
  if (t.empty() || (t.size() > 1 && t.front() == '0')) return false;
  for (char c : t) {
    if (!isDigit(c)) return false;
  }
  value = std::atoi(std::string(t).c_str());
  if (negative) value = -value;
  return true;
}

// The list-directed record of one real: 24 columns, fixed point with 15
// decimals for 1 <= |x| < 1e7, otherwise d.dddE+ddd.
inline bool isListValue(const std::string& line) {
  if (line.size() != 24) return false;
  double v;
  bool stars;
  if (parseF(line, 15, v, stars) && !stars) return std::fabs(v) >= 1.0 && std::fabs(v) < 1e7;
  const size_t k = line.find_first_not_of(' ');
  const size_t e = line.find('E');
  if (k == std::string::npos || e == std::string::npos || e + 5 != line.size()) return false;
  if (line[e + 1] != '+' && line[e + 1] != '-') return false;
  for (size_t j = e + 2; j < line.size(); ++j) {
    if (!isDigit(line[j])) return false;
  }
  std::string_view m = std::string_view(line).substr(k, e - k);
  if (!m.empty() && m.front() == '-') m.remove_prefix(1);
  return m.size() >= 3 && isDigit(m[0]) && m[1] == '.' &&
         m.substr(2).find_first_not_of("0123456789") == std::string_view::npos;
}

// Records that the checker recognises by their beginning or acts upon.
const std::string WAIT = " WAIT FOR A MINUTE, PLEASE, THE COMPUTATION IS EXECUTED.";
const std::string NO_METHOD = " NO METHOD IS APPLICABLE FOR THIS TYPE OF PARENT BODY ORBIT.";
const std::string LEGEND_TITLE =
    "       THE QUANTITIES CONCERNING THE POTENTIAL METEOR SHOWER DISPLAYED:";
const std::string GEO_HEADER =
    " METH.  ALPHA  DELTA    VG      VH        L     DATE-MAX.    D-DISC.";
const std::string ORB_HEADER = " METH.     Q       E      PERI.    NODE   INCL.     D-DISC.";
const std::string GEO_YEAR = "              EQUINOX: 2000.0;       DATA FOR YEAR:";
const std::string ORB_YEAR = "        EQUINOX: 2000.0;        DATA FOR YEAR:";
const std::string BEST_PRE = " THE BEST METHOD - PRE-PERIHELION ARC:  ";
const std::string BEST_POS = "                 - POST-PERIHELION ARC: ";
const std::string APPROACH_PRE = "    (-) DIST. =";
const std::string APPROACH_POS = "    (+) DIST. =";
// The stop message is written as it stands, not as a record.
const std::string STOP = "Stop - Program terminated.";

const char* const LETTERS = "QBWAHP";
const char* const MONTHS[12] = {"JAN.", "FEB.", "MAR.", "APR.", "MAY ", "JUNE",
                                "JULY", "AUG.", "SEP.", "OCT.", "NOV.", "DEC."};

inline bool startsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

class Checker {
 public:
  explicit Checker(SessionReport& r) : r_(r) {}

  void line(size_t no, const std::string& s) {
    no_ = no;
    s_ = s;
    for (unsigned char c : s) {
      if (c < 32 || c > 126) {
        problem("a character that is no part of any record (code " + std::to_string(c) + ")");
        return;
      }
    }
    if (rows_ > 0) {
      row();
      return;
    }
    if (valueExpected_) {
      // DCRIT's DAI test writes the offending value after its message.
      valueExpected_ = false;
      if (!isListValue(s)) problem("the value of DAI is not a list-directed record");
      return;
    }
    if (screenExpected_ && !s.empty()) {
      // The first record after the waiting message and its blank lines.
      screenExpected_ = false;
      if (startsWith(s, shown(GEO_YEAR))) {
        r_.endings.push_back("G");
      } else if (s == shown(NO_METHOD)) {
        r_.endings.push_back("N");
      } else if (messages().count(s)) {
        r_.endings.push_back(s);
      } else {
        problem("the computation is followed by neither a screen nor a consistency message");
      }
    }
    if (messages().count(s)) {
      valueExpected_ = s.find("DAI.GE.4") != std::string::npos;
      return;
    }
    if (s == STOP) return;
    if (fixedTexts().count(s)) {
      if (s == shown(WAIT)) screenExpected_ = true;
      if (s == shown(NO_METHOD)) ++r_.noMethodScreens;
      if (s == shown(LEGEND_TITLE)) ++r_.legendScreens;
      if (s == shown(GEO_HEADER)) startTable(true);
      if (s == shown(ORB_HEADER)) startTable(false);
      return;
    }
    if (yearLine(shown(GEO_YEAR))) {
      ++r_.geoScreens;
      return;
    }
    if (yearLine(shown(ORB_YEAR))) {
      ++r_.orbScreens;
      return;
    }
    if (bestLine(shown(BEST_PRE), 0)) return;
    if (bestLine(shown(BEST_POS), 1)) return;
    if (approachLine()) return;
    problem("a line that is no record of the program");
  }

  void finish(const std::vector<std::string>& lines) {
    if (rows_ > 0) problem("a table ends before its twelve rows");
    r_.stopped = !lines.empty() && lines.back() == STOP;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
      if (lines[k] == STOP) r_.problems.push_back("the stop message before the end");
    }
  }

 private:
  void problem(const std::string& what) {
    std::ostringstream m;
    m << "line " << no_ << ": " << what << ": \"" << s_ << "\"";
    r_.problems.push_back(m.str());
  }

  // The Fw.d field in columns col .. col + w - 1 (counted from 1 on the
  // screen); true with its value when it is a number within lo..hi.
  bool field(size_t col, int w, int d, double lo, double hi, const char* name, double& v) {
    bool stars = false;
    const std::string_view f = std::string_view(s_).substr(col - 1, static_cast<size_t>(w));
    if (!parseF(f, d, v, stars)) {
      problem(std::string("the ") + name + " field is not an edited number");
      return false;
    }
    if (stars) {
      ++r_.asteriskFields;
      return false;
    }
    if (v < lo || v > hi) {
      problem(std::string("the ") + name + " field lies outside its range");
      return false;
    }
    return true;
  }

  bool yearLine(const std::string& prefix) {
    if (s_.size() != prefix.size() + 5 || !startsWith(s_, prefix)) return false;
    int y = 0;
    if (!parseI(std::string_view(s_).substr(prefix.size()), y) || y < -9999 || y > 9999) {
      problem("the year is not an I5 field of an accepted year");
    } else {
      r_.years.push_back(y);
    }
    return true;
  }

  void startTable(bool geo) {
    geo_ = geo;
    rows_ = 12;
    rowNo_ = 0;
    for (auto& arc : shownD_) {
      for (std::string& d : arc) d.clear();
    }
  }

  bool blanksAt(std::initializer_list<std::pair<int, int>> spans) const {
    for (const auto& [a, b] : spans) {
      for (int c = a; c <= b; ++c) {
        if (s_[static_cast<size_t>(c - 1)] != ' ') return false;
      }
    }
    return true;
  }

  // One of the twelve rows of a table: six pre-perihelion rows (" -Q") and
  // then six post-perihelion rows (" Q+"), each in the order Q, B, W, A, H, P.
  void row() {
    const int m = rowNo_ % 6;
    const int arc = rowNo_ < 6 ? 0 : 1;
    ++rowNo_;
    --rows_;
    const std::string head =
        arc == 0 ? std::string(" -") + LETTERS[m] : std::string(" ") + LETTERS[m] + "+";
    if (!startsWith(s_, head)) {
      problem("a table row out of its place (expected \"" + head + "\")");
      return;
    }
    if (s_ == head + "    * THIS METHOD IS NOT APPLICABLE IN THAT CASE *") return;
    double v = 0.0;
    if (geo_) {
      // (2X,"-",A1,4X,F5.1,2X,F5.1,2X,F6.2,2X,F6.2,4X,F5.1,3X,A4,1X,F4.1,3X,F6.3)
      if (s_.size() != 65 || !blanksAt({{1, 1}, {4, 7}, {13, 14}, {20, 21}, {28, 29}, {36, 39},
                                        {45, 47}, {52, 52}, {57, 59}})) {
        problem("a geocentric row that is not in its columns");
        return;
      }
      field(8, 5, 1, 0.0, 360.0, "ALPHA", v);
      field(15, 5, 1, -90.0, 90.0, "DELTA", v);
      field(22, 6, 2, 0.0, 1e9, "VG", v);
      field(30, 6, 2, 0.0, 1e9, "VH", v);
      field(40, 5, 1, 0.0, 360.0, "L", v);
      bool month = false;
      for (const char* mo : MONTHS) month = month || s_.compare(47, 4, mo) == 0;
      if (!month) problem("the month of DATE-MAX. is no month label");
      // A day runs from 1.0 to the length of its month + 1 (a time just
      // before 0h of a first day can show as 31.0 or 32.0 of the month before).
      bool stars = false;
      if (!parseF(std::string_view(s_).substr(52, 4), 1, v, stars) || stars || v < 1.0 ||
          v > 32.0) {
        problem("the day of DATE-MAX. is no day of a month");
      }
      if (field(60, 6, 3, 0.0, 99.999, "D-DISC.", v)) shownD_[arc][m] = s_.substr(59, 6);
    } else {
      // (2X,"-",A1,3X,F7.4,2X,F6.4,4X,F5.1,3X,F5.1,3X,F5.1,4X,F6.3)
      if (s_.size() != 56 ||
          !blanksAt({{1, 1}, {4, 6}, {14, 15}, {22, 25}, {31, 33}, {39, 41}, {47, 50}})) {
        problem("a mean-orbit row that is not in its columns");
        return;
      }
      field(7, 7, 4, -1e9, 1e9, "Q", v);
      field(16, 6, 4, 0.0, 1e9, "E", v);
      field(26, 5, 1, 0.0, 360.0, "PERI.", v);
      field(34, 5, 1, 0.0, 360.0, "NODE", v);
      field(42, 5, 1, 0.0, 180.0, "INCL.", v);
      if (field(51, 6, 3, 0.0, 99.999, "D-DISC.", v)) shownD_[arc][m] = s_.substr(50, 6);
    }
  }

  // A best-method line of the geocentric screen: the row of its method shows
  // the same D, no row of the arc shows a smaller one, and the D is not
  // applicable only when no row of the arc is applicable.
  bool bestLine(const std::string& prefix, int arc) {
    if (s_.size() != prefix.size() + 17 || !startsWith(s_, prefix)) return false;
    const char letter = s_[prefix.size()];
    const char* at = letter == '\0' ? nullptr : std::strchr(LETTERS, letter);
    if (at == nullptr || s_.compare(prefix.size() + 1, 9, "     (D =") != 0 || s_.back() != ')') {
      problem("a best-method line that is not in its columns");
      return true;
    }
    const int best = static_cast<int>(at - LETTERS);
    const std::string dText = s_.substr(prefix.size() + 10, 6);
    double D = 0.0;
    bool stars = false;
    if (!parseF(dText, 3, D, stars)) {
      problem("the D of the best method is not an edited number");
      return true;
    }
    if (stars) ++r_.asteriskFields;
    const bool applicable = !stars && D < 99.999;
    for (int m = 0; m < 6; ++m) {
      const std::string& row = shownD_[arc][m];
      if (row.empty()) continue;  // not applicable, or not a number
      if (!applicable) {
        problem("the best method is not applicable while a method of its arc is");
        break;
      }
      if (std::strtod(row.c_str(), nullptr) < D) problem("a row shows a smaller D than the best");
    }
    if (applicable && shownD_[arc][best] != dText) {
      problem("the best method's row does not show its D");
    }
    return true;
  }

  // ("    (-) DIST. =",F8.3," AU;   DT =",F8.1," DAYS;   MIN. DIST. =",F7.4," AU")
  bool approachLine() {
    const std::string pre = shown(APPROACH_PRE);
    const std::string pos = shown(APPROACH_POS);
    if (!startsWith(s_, pre) && !startsWith(s_, pos)) return false;
    if (s_.size() != 72 || s_.compare(22, 11, " AU;   DT =") != 0 ||
        s_.compare(41, 21, " DAYS;   MIN. DIST. =") != 0 || s_.compare(69, 3, " AU") != 0) {
      problem("an approach line that is not in its columns");
      return true;
    }
    double v = 0.0;
    field(15, 8, 3, 0.0, 1e9, "DIST.", v);
    field(34, 8, 1, -1e9, 1e9, "DT", v);
    field(63, 7, 4, 0.0, 100.0, "MIN. DIST.", v);
    return true;
  }

  SessionReport& r_;
  size_t no_ = 0;
  std::string s_;
  bool screenExpected_ = false;
  bool valueExpected_ = false;
  bool geo_ = false;
  int rows_ = 0;
  int rowNo_ = 0;
  std::string shownD_[2][6];  // D text of each row with a numeric D, per arc
};

}  // namespace detail

// Splits the standard output of a session into its lines and judges them.
inline SessionReport checkSession(const std::string& out) {
  SessionReport r;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= out.size()) {
    const size_t end = out.find('\n', start);
    if (end == std::string::npos) {
      if (start < out.size()) lines.push_back(out.substr(start));
      break;
    }
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  detail::Checker c(r);
  for (size_t k = 0; k < lines.size(); ++k) c.line(k + 1, lines[k]);
  c.finish(lines);
  // Values that are not numbers or are infinite are written as asterisks;
  // the C library's spellings must never reach the screen. (The upper-case
  // spellings are no part of any record either, and "NAN" occurs in
  // DISCRIMINANT, so the line check above covers them.)
  for (const char* word : {"nan", "inf"}) {
    if (out.find(word) != std::string::npos) {
      r.problems.push_back(std::string("\"") + word + "\" on the screen");
    }
  }
  return r;
}

}  // namespace support
