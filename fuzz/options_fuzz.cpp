// Fuzzing the readers of the inputs (shower/input.hpp) and the command
// line's options above them, from arbitrary text: a number, a year, a date
// or a date and time, a range of years, a whole orbit. Whatever the text,
// a reader returns a value inside its range or a refusal that keeps the text
// as given and names the input; each accepted date is checked against an
// independent reading of its grammar (a time in UTC, with its zone, against
// the library's TT - UTC at the moment read).
//
// Input layout: byte 0 chooses the reader; the rest is the text, for the
// range of years and the orbit several texts, one a line (year, to; q, e,
// peri, node, incl, perihelion or tp).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/text.hpp"
#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "shower/input.hpp"
#include "shower/sky.hpp"
#include "shower/time.hpp"

namespace {

using namespace shower;
using input::Input;

[[noreturn]] void fault(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "%s\ntext: %s\n", what.c_str(), text::quoted(text).c_str());
  std::abort();
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  size_t a = 0;
  for (;;) {
    const size_t b = s.find('\n', a);
    v.push_back(s.substr(a, b == std::string::npos ? std::string::npos : b - a));
    if (b == std::string::npos) return v;
    a = b + 1;
  }
}

// A refusal keeps what was given and reads, under the command line's names,
// with the option named first.
void checkRefusal(const input::Refusal& r, const std::string& text) {
  if (r.problem != input::Problem::Missing && r.problem != input::Problem::PerihelionChoice &&
      r.problem != input::Problem::LastBeforeFirst && r.value != text) {
    fault("the refusal does not keep the text as given: " + text::quoted(r.value), text);
  }
  const std::string m = cli::usageMessage(r);
  if (r.problem != input::Problem::PerihelionChoice && m.rfind(cli::optionName(r.input), 0) != 0) {
    fault("the message does not start with the option: " + m, text);
  }
  if (r.reason.empty() && r.problem != input::Problem::Missing && r.problem != input::Problem::PerihelionChoice &&
      r.problem != input::Problem::LastBeforeFirst) {
    fault("a refusal without a reason: " + m, text);
  }
}

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The day of an accepted date, read independently: the date form's day is
// strtod of its text; the date and time's is D + seconds/86400 to within the
// rounding of a double (the reader rounds once, this reading several times).
void checkDate(const std::string& text, const CalendarDate& d) {
  if (!accepted(Field::PerihelionYear, d.year) || !accepted(Field::PerihelionMonth, d.month) ||
      !accepted(Field::PerihelionDay, d.day)) {
    fault("a date accepted outside its ranges", text);
  }
  const std::string t(text::trim(text));
  const size_t first = t.find('-', 1);
  const size_t second = first == std::string::npos ? first : t.find('-', first + 1);
  if (second == std::string::npos) fault("a date accepted without its two dashes", text);
  const std::string year = t.substr(0, first), month = t.substr(first + 1, second - first - 1);
  const std::string rest = t.substr(second + 1);
  if (!digits(year.substr(year[0] == '-' || year[0] == '+' ? 1 : 0)) || !digits(month)) {
    fault("a date accepted with a year or month that is not digits", text);
  }
  const size_t tee = rest.find('T');
  const std::string time0 = tee == std::string::npos ? "" : rest.substr(tee + 1);
  // The zone of a time in UTC: Z, z or UTC (a blank before it or none), or
  // an offset +hh, +hh:mm, +hhmm (or -) [minutes]; the time without it.
  std::optional<int> offset;
  std::string time = time0;
  if (!time.empty() && (time.back() == 'Z' || time.back() == 'z')) {
    offset = 0;
    time.pop_back();
  } else if (time.size() >= 3 && time.compare(time.size() - 3, 3, "UTC") == 0) {
    offset = 0;
    time.erase(time.size() - 3);
    while (!time.empty() && (time.back() == ' ' || time.back() == '\t')) time.pop_back();
  } else if (const size_t sign = time.find_first_of("+-"); sign != std::string::npos) {
    const std::string zone = time.substr(sign + 1);
    const std::string hh = zone.substr(0, 2);
    const std::string mm = zone.size() == 5 && zone[2] == ':' ? zone.substr(3) : zone.size() == 4 ? zone.substr(2) : "";
    if (!digits(hh) || (zone.size() != 2 && !digits(mm))) fault("an offset from UTC accepted outside +hh[:mm]", text);
    const int minutes = std::stoi(hh) * 60 + (mm.empty() ? 0 : std::stoi(mm));
    if (std::stoi(hh) > 23 || (!mm.empty() && std::stoi(mm) > 59)) fault("an offset from UTC accepted beyond 23:59", text);
    offset = time[sign] == '-' ? -minutes : minutes;
    time.erase(sign);
  }
  if (!offset && (std::stoll(year) != d.year || std::stoll(month) != d.month)) fault("year or month misread", text);
  if (tee == std::string::npos) {
    if (rest.empty() || !(rest[0] == '.' || (rest[0] >= '0' && rest[0] <= '9'))) {
      fault("a day accepted that does not begin with a digit or a point", text);
    }
    for (const char c : rest) {
      if (!(c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-' || (c >= '0' && c <= '9'))) {
        fault("a day accepted with a character that is not of a number", text);
      }
    }
    if (std::strtod(rest.c_str(), nullptr) != d.day) fault("the day is not the nearest double of its text", text);
    return;
  }
  const std::string day = rest.substr(0, tee);
  // A final TT, with blanks before it or none, names the time scale.
  if (!offset && time.size() >= 2 && time.compare(time.size() - 2, 2, "TT") == 0) {
    time.erase(time.size() - 2);
    while (!time.empty() && (time.back() == ' ' || time.back() == '\t')) time.pop_back();
  }
  if (!digits(day) || time.size() < 5 || time[2] != ':' || !digits(time.substr(0, 2)) ||
      !digits(time.substr(3, 2))) {
    fault("a date and time accepted outside hh:mm", text);
  }
  double seconds = std::stoi(time.substr(0, 2)) * 3600.0 + std::stoi(time.substr(3, 2)) * 60.0;
  if (time.size() > 5) {
    if (time[5] != ':' || time.size() < 8 || !digits(time.substr(6, 2))) fault("seconds accepted outside :ss", text);
    if (time.size() > 8 && (time[8] != '.' || !digits(time.substr(9)) || time.size() > 18)) {
      fault("decimals of the second accepted outside .s to .sssssssss", text);
    }
    seconds += std::strtod(time.substr(6).c_str(), nullptr);
  }
  // A second 60 in the minute of a leap second of UTC alone.
  const double dayLength = offset ? 86401.0 : 86400.0;
  if (std::stoi(time.substr(0, 2)) > 23 || std::stoi(time.substr(3, 2)) > 59 || seconds >= dayLength) {
    fault("a time of day accepted outside 00:00 to 23:59:59.999999999", text);
  }
  if (offset) {
    // TT = the local time less the offset plus TT - UTC there, as a Julian
    // date (to the spacing of doubles there, 20 us near the present, 0.5 ms
    // at the ends of the years -9999..9999): within 2 ms.
    const double jd = julian_date_from_centuries(centuries_from_date(d));
    const double local = julian_date_from_centuries(
        centuries_from_date({static_cast<int>(std::stoll(year)), static_cast<int>(std::stoll(month)),
                             std::stod(day) + seconds / 86400.0}));
    const double expected = local - *offset / 1440.0 + tt_minus_utc(jd).seconds / 86400.0;
    if (!(std::fabs(jd - expected) * 86400.0 <= 2e-3)) fault("a time in UTC turned to the wrong TT", text);
    return;
  }
  const double expected = std::stod(day) + seconds / 86400.0;
  if (!(std::fabs(d.day - expected) <= 4e-15 * 32.0)) fault("the day and time misread", text);
}

void checkOne(uint8_t choice, const std::string& text) {
  switch (choice % 5) {
    case 0: {
      const auto r = input::read_number(Input::MaxD, text);
      if (r.ok() != text::isNumber(text) && r.ok()) fault("a number read from a text that is not one", text);
      if (r.ok() && !std::isfinite(r.value())) fault("a number that is not finite", text);
      if (!r.ok()) checkRefusal(r.refusal(), text);
      break;
    }
    case 1: {
      const auto r = input::read_year(Input::Year, text);
      if (r.ok() && !accepted(Field::Year, r.value())) fault("a year accepted outside its range", text);
      if (!r.ok()) checkRefusal(r.refusal(), text);
      break;
    }
    case 2: {
      const auto r = input::read_date(Input::Perihelion, text);
      if (r.ok()) {
        checkDate(text, r.value());
      } else {
        checkRefusal(r.refusal(), text);
      }
      break;
    }
    case 3: {
      const std::vector<std::string> l = lines(text);
      const std::optional<std::string> to = l.size() > 1 ? std::optional<std::string>(l[1]) : std::nullopt;
      try {
        const cli::YearRange y = cli::yearRange(l[0], to);
        if (y.first > y.last || !accepted(Field::Year, y.first) || !accepted(Field::Year, y.last)) {
          fault("a range of years accepted out of order or of range", text);
        }
      } catch (const cli::UsageError& e) {
        const std::string m = e.what();
        if (m.rfind("--year", 0) != 0 && m.rfind("--to", 0) != 0) fault("a refusal not naming its option: " + m, text);
      }
      break;
    }
    case 4: {
      std::vector<std::string> l = lines(text);
      l.resize(6);
      cli::OrbitOptions o{l[0], l[1], l[2], l[3], l[4], std::nullopt, std::nullopt, std::nullopt};
      // The last line is the date, or the Julian date after a first "J".
      if (!l[5].empty() && l[5][0] == 'J') {
        o.tp = l[5].substr(1);
      } else {
        o.perihelion = l[5];
      }
      try {
        validate(cli::orbitOption(o));
      } catch (const cli::UsageError&) {
      } catch (const InputError& e) {
        fault(std::string("an orbit accepted outside its ranges: ") + e.what(), text);
      }
      const auto r = input::read_orbit(cli::orbitSource(o));
      if (!r.ok()) {
        const input::Refusal& x = r.refusal();
        const std::string given = x.input == Input::Perihelion ? o.perihelion.value_or("")
                                  : x.input == Input::Tp       ? o.tp.value_or("")
                                                               : l[static_cast<size_t>(x.input)];
        checkRefusal(x, given);
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  checkOne(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
