#include "cli/text.hpp"

#include <cmath>

#include <fmt/format.h>

#include "dialogue/console.hpp"
#include "scan/dates.hpp"
#include "shower/epoch.hpp"
#include "shower/scan.hpp"
#include "shower/sky.hpp"
#include "shower/time.hpp"

namespace shower::cli {

std::string screenFixed(double x, int d) {
  if (!std::isfinite(x)) return fmt::format("{}", x);
  std::string s = EDITF(x, 40, d);
  s.erase(0, s.find_first_not_of(' '));
  if (s[0] == '.') return "0" + s;
  if (s.rfind("-.", 0) == 0) return "-0" + s.substr(1);
  return s;
}

namespace {

// The day rounded as the screens round it.
std::string dateText(const CalendarDate& date, int decimals) {
  return format_date(date, decimals, [](double d, int n) { return screenFixed(d, n); });
}

// The method column: letter and name, 53 characters.
constexpr int LABEL_WIDTH = 53;

std::string methodLabel(Method m) { return fmt::format("  {}  {:<48}", method_letter(m), method_name(m)); }

// A method without values: not applicable, or stopped by a failed
// consistency test.
std::string noValues(const MethodOutcome& o) {
  if (o.stop) return "stopped: " + o.stop->message;
  return "not applicable";
}

std::string percent(double share) { return screenFixed(100.0 * share, 1) + " %"; }

// The clones of a method: the shares, then a row a quantity with its median
// and its 1-sigma and 2-sigma intervals, then the radiant's ellipse.
std::string cloneRows(const MethodCloneSummary& c) {
  std::string s = fmt::format("       clones: applies {}, best method {}", percent(c.applies_share), percent(c.best_share));
  if (!c.alpha.spread) return s + "\n";
  s += fmt::format("\n       {:<18}{:>14}{:>30}{:>30}\n", "", "median", "1 sigma (16-84 %)", "2 sigma (2.3-97.7 %)");
  const auto row = [&](const char* name, const QuantitySummary& q, int decimals) {
    const Spread& x = *q.spread;
    const auto range = [&](double lo, double hi) {
      return fmt::format("{} .. {}", screenFixed(lo, decimals), screenFixed(hi, decimals));
    };
    s += fmt::format("       {:<18}{:>14}{:>30}{:>30}\n", name, screenFixed(x.median, decimals), range(x.low1, x.high1),
                     range(x.low2, x.high2));
  };
  row("alpha [deg]", c.alpha, 2);
  row("delta [deg]", c.delta, 2);
  row("Vg [km/s]", c.vg, 2);
  row("sol.lon. [deg]", c.solar_longitude, 3);
  row("maximum [JD, TT]", c.max_jd, 3);
  {
    // The same moments in UTC, too wide for the table's columns: a line.
    const Spread& x = *c.max_jd.spread;
    s += fmt::format("       {:<18}median {}, 1 sigma {} .. {}, 2 sigma {} .. {}\n", "maximum [UTC]",
                     format_utc_of_tt(x.median), format_utc_of_tt(x.low1), format_utc_of_tt(x.high1),
                     format_utc_of_tt(x.low2), format_utc_of_tt(x.high2));
  }
  row("D", c.d, 4);
  if (c.ellipse) {
    const RadiantEllipse& e = *c.ellipse;
    s += fmt::format("       radiant: 1-sigma ellipse {} x {} deg, position angle {} deg, about {} {};"
                     " 68 % within {} deg\n",
                     screenFixed(e.major, 3), screenFixed(e.minor, 3), screenFixed(e.position_angle, 1),
                     screenFixed(e.alpha, 2), screenFixed(e.delta, 2), screenFixed(e.r1, 3));
  }
  return s;
}

// One row per method: its label, then the values of its prediction, or the
// reason it has none.
template <typename Values>
void methodRows(std::string& s, const ArcPrediction& a, Values values, const ArcCloneSummary* clones = nullptr) {
  for (const Method m : all_methods) {
    const MethodOutcome& o = a[m];
    s += methodLabel(m);
    if (o.prediction) {
      s += values(*o.prediction);
    } else {
      s += "  ";
      s += noValues(o);
      s += '\n';
    }
    if (clones) s += cloneRows((*clones)[m]);
  }
}

void geocentricTable(std::string& s, const ArcPrediction& a, const ArcCloneSummary* clones) {
  s += "  Radiant (J2000.0), speeds and maximum of the shower, by method:\n";
  s += fmt::format("{:<{}}{:>7}{:>8}{:>8}{:>8}{:>9}  {:<14}{:>7}\n", "", LABEL_WIDTH, "alpha", "delta",
                   "Vg", "Vh", "sol.lon.", "maximum (TT)", "D");
  s += fmt::format("{:<{}}{:>7}{:>8}{:>8}{:>8}{:>9}\n", "  method", LABEL_WIDTH, "deg", "deg", "km/s",
                   "km/s", "deg");
  methodRows(s, a, [](const ShowerPrediction& p) {
    return fmt::format("{:>7}{:>8}{:>8}{:>8}{:>9}  {:<14}{:>7}\n", screenFixed(p.right_ascension, 1),
                       screenFixed(p.declination, 1), screenFixed(p.geocentric_speed, 2),
                       screenFixed(p.heliocentric_speed, 2), screenFixed(p.solar_longitude, 1),
                       dateText(p.date_of_maximum, 1), screenFixed(p.d, 3));
  }, clones);
}

void orbitTable(std::string& s, const ArcPrediction& a) {
  s += "  Fitted (mean) orbit of the stream, by method:\n";
  s += fmt::format("{:<{}}{:>7}{:>8}{:>8}{:>8}{:>9}\n", "", LABEL_WIDTH, "q", "e", "omega", "Omega", "i");
  s += fmt::format("{:<{}}{:>7}{:>8}{:>8}{:>8}{:>9}\n", "  method", LABEL_WIDTH, "AU", "", "deg", "deg",
                   "deg");
  methodRows(s, a, [](const ShowerPrediction& p) {
    const FittedOrbit& f = p.orbit;
    return fmt::format("{:>7}{:>8}{:>8}{:>8}{:>9}\n", screenFixed(f.perihelion_distance, 4),
                       screenFixed(f.eccentricity, 4), screenFixed(f.argument_of_perihelion, 1),
                       screenFixed(f.ascending_node, 1), screenFixed(f.inclination, 1));
  });
}

void approachText(std::string& s, const ArcPrediction& a) {
  if (!a.approach) {
    s += "  Nearest approach to the Earth's orbit: none on this arc (its nearest point lies on the "
         "other arc)\n";
    return;
  }
  const ArcApproach& x = *a.approach;
  s += fmt::format("  Nearest approach to the Earth's orbit: {} AU, at true anomaly {} deg.\n",
                   screenFixed(x.min_distance, 4), screenFixed(x.true_anomaly, 1));
  s += fmt::format("  When the Earth passes the nearest point of its orbit ({} TT), the parent body is {} AU\n",
                   dateText(date_from_centuries(x.time), 1), screenFixed(x.body_distance, 3));
  s += "  from the Earth and ";
  if (!x.days_since_nearest_point) {
    s += "never passes the arc's nearest point (it lies beyond the asymptote of the hyperbola).\n";
  } else if (*x.days_since_nearest_point >= 0.0) {
    s += fmt::format("passed the arc's nearest point {} days before.\n",
                     screenFixed(*x.days_since_nearest_point, 1));
  } else {
    s += fmt::format("passes the arc's nearest point {} days later.\n",
                     screenFixed(-*x.days_since_nearest_point, 1));
  }
}

// The known showers the arc's best method looks like.
void matchText(std::string& s, const ArcPrediction& a, const ShowerList& showers, const MatchOptions& options) {
  if (!a.best) return;
  const std::vector<ShowerMatch> m = match_showers(*a[a.best->method].prediction, showers, options);
  if (m.empty()) {
    s += "  Known shower: none of the list matches (a candidate for a new shower)\n";
    return;
  }
  // The solution's number among the shower's, and where the orbit matched,
  // how far apart the solar longitudes and the speeds are.
  const auto line = [](const ShowerMatch& x) {
    std::string t = describe_match(x) + fmt::format(" (solution {}", x.ad_no);
    if (x.dsh && x.solar_longitude_difference && x.speed_difference) {
      t += fmt::format("; solar longitude {}\u00b0 and Vg {} km/s apart", screenFixed(*x.solar_longitude_difference, 1),
                       screenFixed(*x.speed_difference, 2));
    }
    return t + ")\n";
  };
  s += "  Known shower: looks like " + line(m[0]);
  for (size_t k = 1; k < m.size(); ++k) s += "                then like " + line(m[k]);
}

void cloneArcText(std::string& s, const CloneSummary& c, const ArcCloneSummary& a) {
  s += fmt::format("  Clones: {} drawn (seed {}), {} dropped outside the ranges; the arc passes within 0.01 AU "
                   "for {} of them,\n  within 0.05 AU for {}",
                   c.drawn, c.seed, c.dropped, percent(a.within_001_share), percent(a.within_005_share));
  if (a.min_distance.spread) {
    const Spread& x = *a.min_distance.spread;
    s += fmt::format("; nearest approach median {} AU, 1 sigma {} .. {}, 2 sigma {} .. {}",
                     screenFixed(x.median, 4), screenFixed(x.low1, 4), screenFixed(x.high1, 4),
                     screenFixed(x.low2, 4), screenFixed(x.high2, 4));
  }
  s += ".\n";
}

void arcText(std::string& s, const Prediction& p, Arc arc, const ShowerList* showers,
             const MatchOptions& options, const CloneSummary* clones) {
  const ArcPrediction& a = p.arc(arc);
  s += fmt::format("\n{}, {} arc (true anomaly {}):\n", p.year,
                   arc == Arc::PrePerihelion ? "pre-perihelion" : "post-perihelion",
                   arc == Arc::PrePerihelion ? "180 to 360 deg, before perihelion"
                                             : "0 to 180 deg, after perihelion");
  if (a.best) {
    s += fmt::format("  Best method: {}, {} (D = {})\n", method_letter(a.best->method),
                     method_name(a.best->method), screenFixed(a.best->d, 3));
  } else {
    s += "  Best method: none, no method applies to this arc\n";
  }
  if (showers != nullptr) matchText(s, a, *showers, options);
  approachText(s, a);
  const ArcCloneSummary* c = clones ? &clones->arc(arc) : nullptr;
  if (c) cloneArcText(s, *clones, *c);
  s += "\n";
  geocentricTable(s, a, c);
  s += "\n";
  orbitTable(s, a);
}

}  // namespace

std::string orbitText(const ParentOrbit& o) {
  const CalendarDate tp = date_from_centuries(o.perihelion_time);
  std::string s = "Orbit of the parent body (ecliptic and equinox J2000.0):\n";
  const auto line = [&](const char* name, const char* symbol, const std::string& value) {
    s += fmt::format("  {:<28}{:>5} = {}\n", name, symbol, value);
  };
  line("perihelion distance", "q", fmt::format("{} AU", o.perihelion_distance));
  line("eccentricity", "e", fmt::format("{}", o.eccentricity));
  line("argument of perihelion", "omega", fmt::format("{} deg", o.argument_of_perihelion));
  line("longitude of ascending node", "Omega", fmt::format("{} deg", o.ascending_node));
  line("inclination", "i", fmt::format("{} deg", o.inclination));
  line("perihelion passage", "Tp",
       fmt::format("{} TT = JD {}", dateText(tp, 5), screenFixed(julian_date_from_centuries(o.perihelion_time), 5)));
  if (o.epoch_jd) {
    // An epoch outside the calendar's range has no date to write.
    const std::string date =
        accepted(Field::PerihelionJulianDate, *o.epoch_jd)
            ? dateText(date_from_centuries(centuries_from_julian_date(*o.epoch_jd)), 5) + " TT = "
            : "";
    line("epoch of the elements", "t0", fmt::format("{}JD {}", date, screenFixed(*o.epoch_jd, 5)));
  } else {
    line("epoch of the elements", "t0", "not given");
  }
  s += "D, the D-discriminant of the fitted orbit and the parent's: below about 0.1 a good prediction,\n"
       "above about 0.5 an unreal one.\n";
  return s;
}

std::string epochNote(const ParentOrbit& orbit, int year) {
  const std::optional<EpochDistance> d = epoch_distance(orbit, year);
  if (!d || !d->far) return "";
  const int years = d->years < 0 ? -d->years : d->years;
  return fmt::format("the elements are of {}, {} years {} {}: the perturbations by the planets since then are not "
                     "taken into account",
                     d->epoch_year, years, d->years < 0 ? "after" : "before", year);
}

std::string predictionText(const Prediction& p, const ShowerList* showers, const MatchOptions& options,
                           const CloneSummary* clones) {
  std::string s;
  if (const std::string note = epochNote(p.orbit, p.year); !note.empty()) {
    s += fmt::format("\n{}: note: {}.\n", p.year, note);
  }
  arcText(s, p, Arc::PrePerihelion, showers, options, clones);
  arcText(s, p, Arc::PostPerihelion, showers, options, clones);
  return s;
}

}  // namespace shower::cli
