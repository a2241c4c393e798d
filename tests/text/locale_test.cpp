// Every reader of numbers under a C locale with a decimal comma (as a Python
// session that called locale.setlocale(LC_ALL, "de_DE.UTF-8") leaves it):
// the catalogue readers of each format, the command line's option readers,
// the dialogue's fields and the dates of the records give what they give
// under the "C" locale, bit for bit. strtod there stops at the '.': the
// comet list lost half its lines and read 4P/Faye with q = 1.0, e = 0.0.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.hpp"
#include "comma_locale.hpp"
#include "dialogue/console.hpp"
#include "shower/catalogue.hpp"
#include "shower/scan.hpp"
#include "shower/time.hpp"

namespace shower {
namespace {

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

const std::string COMETS = std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET";

// A catalogue as the numbers of its objects, every bit, and its problems.
std::vector<std::string> digest(const Catalogue& c) {
  std::vector<std::string> d;
  for (const CatalogueEntry& e : c.entries) {
    const ParentOrbit& o = e.orbit;
    std::ostringstream s;
    s << e.name << "@" << e.line;
    for (const double x : {o.perihelion_distance, o.eccentricity, o.argument_of_perihelion, o.ascending_node,
                           o.inclination, o.perihelion_time}) {
      s << " " << bits(x);
    }
    d.push_back(s.str());
  }
  for (const CatalogueProblem& p : c.problems) {
    std::ostringstream s;
    s << p.line << ": " << p.reason;
    d.push_back(s.str());
  }
  return d;
}

Catalogue readText(const std::string& text) {
  std::istringstream in(text);
  return read_catalogue(in, "test");
}

const std::string MPC =
    "0109P         1992 12 11.9998  0.959516  0.963226  152.9822  139.3812  113.4538  20260101   4.0  "
    "6.0  109P/Swift-Tuttle                                        MPC 12345\n"
    "    CK26A010  2026 01 01.5000  1.000000  0.500000   10.0000   20.0000   30.0000  20260101   9.0  "
    "4.0  C/2026 A1                                                MPC 12345\n";
const std::string CSV =
    "name,q,e,peri,node,incl,peri_year,peri_month,peri_day,tp\n"
    "a,0.58597811,0.96714291,111.33249,58.42008,162.26269,1986,02,5.89532,\n"
    "b,1.5e-1,0.25,1e1,2.0E1,3.5,-43,3,15.5,\n";
const std::string CSV_TP = "name,q,e,peri,node,incl,tp\nc,1.25,0.5,10,20,30,2451545.25\nd,1,0.5,10,20,30,1e9\n";

TEST(CommaLocale, CataloguesReadAsInTheCLocale) {
  const std::vector<std::string> list = digest(read_catalogue_file(COMETS));
  const std::vector<std::string> mpc = digest(readText(MPC)), csv = digest(readText(CSV)),
                                 csvTp = digest(readText(CSV_TP));
  ASSERT_EQ(list.size(), 3792u);
  const testlocale::CommaLocale comma;
  SKIP_WITHOUT(comma);
  const std::vector<std::string> commaList = digest(read_catalogue_file(COMETS));
  ASSERT_EQ(commaList.size(), list.size());
  for (size_t k = 0; k < list.size(); ++k) {
    ASSERT_EQ(commaList[k], list[k]) << "line " << k;
  }
  EXPECT_EQ(digest(readText(MPC)), mpc);
  EXPECT_EQ(digest(readText(CSV)), csv);
  EXPECT_EQ(digest(readText(CSV_TP)), csvTp);
}

TEST(CommaLocale, OptionsAnswersAndDatesAsInTheCLocale) {
  const std::vector<std::string> reals = {"0.95951616", "152.98217", "-1.5e-3", "1e-400", ".5"};
  const std::vector<std::string> dates = {"1992-12-11.99978", "-0043-03-15.5", "2026-01-01"};
  const std::vector<std::string> answers = {"0.95951616", "152.98217", "30.", "1.5E-3", "1.5D2", "-.25", "1+3"};
  const std::vector<CalendarDate> maxima = {{2026, 11, 30.996}, {2026, 8, 12.44}, {-43, 3, 15.5}};
  const auto readAll = [&] {
    std::ostringstream d;
    for (const std::string& r : reals) d << bits(cli::realOption("--q", r)) << "\n";
    for (const std::string& t : dates) {
      const CalendarDate c = cli::dateOption("--perihelion", t);
      d << c.year << " " << c.month << " " << bits(c.day) << "\n";
    }
    for (const std::string& a : answers) {
      double x = 0.0;
      const bool ok = READF(a, 80, 5, x);
      d << ok << " " << bits(x) << "\n";
    }
    for (const CalendarDate& m : maxima) d << format_max_date(m) << "\n";
    return d.str();
  };
  const std::string inC = readAll();
  const testlocale::CommaLocale comma;
  SKIP_WITHOUT(comma);
  EXPECT_EQ(readAll(), inC);
}

}  // namespace
}  // namespace shower
