// The known meteor showers: the IAU Meteor Data Center's list of shower
// solutions, and the matching of a predicted shower against it.
//
// The list (Jopek & Kanuchova 2017, Planetary and Space Science 143, 3-6;
// Jenniskens et al. 2020, Planetary and Space Science 182, 104821) has one
// line per solution of a shower, fields separated by '|', no header:
//
//   LP|IAUNo|AdNo|Code|name|activity|s|LaSun|Ra|De|dRa|dDe|Vg|a|q|e|peri|node|inc|N|Group|CG|Parent body|Remarks|OTe|References
//
// LaSun the solar longitude of the solution [degrees, J2000.0], Ra and De the
// radiant [degrees, J2000.0], dRa and dDe its daily drift [degrees a day], Vg
// the geocentric speed [km/s], a and q in AU, peri, node and inc the mean
// orbit [degrees, J2000.0], s the status (see shower_status_name). A field
// left blank is absent. A snapshot of the list is built into the library
// (builtin_shower_list()); read_shower_list() reads a newer download.
//
// Everything here is pure: a ShowerList is only read once made, and any
// number of threads may match against one list at once.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "shower/predict.hpp"

namespace shower {

// One solution of a shower: one line of the list.
struct ShowerSolution {
  std::int64_t line = 0;  // line number in its file, from 1
  int lp = 0;             // running number of the line in the MDC's file
  int iau_no = 0;         // the IAU number of the shower (7 for the Perseids)
  int ad_no = 0;          // the number of this solution among the shower's
  std::string code;       // the IAU three-letter code ("PER")
  std::string name;       // the shower's name ("Perseids"), blanks around it dropped
  std::string activity;   // "annual", a year, an outburst, ...
  int status = 0;         // the MDC's status code s (see shower_status_name)
  std::optional<double> solar_longitude;  // LaSun [degrees]
  std::optional<double> alpha, delta;     // Ra, De [degrees, J2000.0]
  std::optional<double> drift_alpha, drift_delta;  // dRa, dDe [degrees a day]
  std::optional<double> vg;                        // [km/s]
  std::optional<double> a, q, e;                   // [AU], [AU], none
  std::optional<double> peri, node, incl;          // [degrees, J2000.0]
  std::optional<int> members;                      // N, the meteors of the solution
  std::string parent;                              // the parent body, when the list names one

  // The solution's mean orbit is complete: q, e (given, or from a and q),
  // peri, node and inc.
  bool has_orbit() const;
  // The eccentricity: e where given, otherwise 1 - q/a from a and q (a
  // negative a for a hyperbola); empty when neither is given.
  std::optional<double> eccentricity() const;
  // The radiant is complete: LaSun, Ra, De and Vg.
  bool has_radiant() const;
};

// The status code in words, as the MDC describes its codes: 1 "established",
// 0 "working list", -1 "to be removed" (from the established showers), 2 "to
// be established", -2 and below "removed"; 4 and 6 "complex" (the snapshot
// gives them to its shower complexes only); any other "status N".
std::string shower_status_name(int status);

// The order of the statuses, the best highest: established (1), to be
// established (2), working list (0), complex (4, 6), to be removed (-1), any
// other code, removed (-2 and below).
int shower_status_rank(int status);

// A line of the list that was not taken, with the reason.
struct ShowerListProblem {
  std::string file;
  std::int64_t line = 0;
  std::string reason;
};

struct ShowerList {
  std::string source;  // the file read, or "built-in" for the snapshot
  std::vector<ShowerSolution> solutions;  // in the order of the file
  std::vector<ShowerListProblem> problems;  // the lines left out
  std::vector<ShowerListProblem> notes;     // values of lines taken that were changed

  // Indexes for the matching, made by the readers (index() makes them
  // again after a change of solutions): the solutions with a mean orbit in
  // the order of q, with the values the matching's first test reads, and
  // those with a radiant but no orbit in the order of the solar longitude.
  struct OrbitKey {
    double q, e;                      // [AU], none
    double sin_half_i, cos_half_i;    // of half the inclination
    int solution;                     // its index in solutions
  };
  std::vector<OrbitKey> by_q;
  std::vector<int> by_solar_longitude;
  // The status of each solution's shower (the same index as solutions): the
  // best of the statuses of all the solutions of its IAU number (see
  // shower_status_rank).
  std::vector<int> shower_status;
  void index();
};

// Reads a list. Blank lines and lines beginning with ':' (the comment lines
// at the head of the MDC's download) are passed over; a line with fewer than
// 26 fields, a number that cannot be read or a value outside its range
// (alpha, LaSun, peri, node 0..360; delta -90..90; inc 0..180; Vg, q > 0;
// e >= 0) is reported as a problem and left out, and the reading goes on.
// An angle alpha, LaSun, peri or node within a turn of 0..360 (-360 < x <
// 720) is the same direction: reduced into 0..360, and noted in notes.
// Lines are read up to 1 MiB, as the catalogues are.
ShowerList read_shower_list(std::istream& in, const std::string& file);
// The same from a file. Throws std::runtime_error when it cannot be opened.
ShowerList read_shower_list_file(const std::string& path);
// The snapshot of the list built into the library (read once, on first use;
// safe on many threads).
const ShowerList& builtin_shower_list();
// Where the built-in snapshot comes from, in words: its source, the number of
// its solutions and its date (the file carries none of its own; that of its
// newest solutions).
const char* builtin_shower_list_origin();

// The thresholds of a match.
struct MatchOptions {
  // D_SH, the D-criterion of Southworth and Hawkins (the program's DCRIT),
  // between the fitted orbit and the solution's mean orbit, at most this.
  double max_dsh = 0.25;
  // For a solution without a mean orbit: the radiant moved to the predicted
  // solar longitude by its drift within max_separation [degrees], the solar
  // longitudes within max_solar_longitude [degrees] and the geocentric
  // speeds within max_speed_fraction of the solution's Vg. A match by the
  // orbit needs the solar longitudes within max_solar_longitude too (where
  // the solution gives one): D_SH cannot tell an orbit's two nodes apart.
  //
  // The four limits are this program's choice, not published values: they
  // are wide enough that the solutions of one established shower in the list
  // (the Perseids' solutions spread over about 2 degrees of radiant and of
  // solar longitude) match the best prediction of its parent, and narrow
  // enough that a prediction rarely matches two unrelated showers.
  double max_separation = 5.0;
  double max_solar_longitude = 10.0;
  double max_speed_fraction = 0.10;
  // The matches returned at most, the best first (0: all).
  int count = 1;
  // The solutions the MDC has removed or marks as faulty (status -2 and
  // below: lacking references, duplicates, fewer than three meteors, found
  // unreliable, ...) are left out unless this is set.
  bool all_solutions = false;
};

// A solution that matches a prediction.
struct ShowerMatch {
  int solution = 0;  // the index of the solution in ShowerList::solutions
  int iau_no = 0;
  int ad_no = 0;
  std::string code, name;
  int status = 0;         // the solution's status
  int shower_status = 0;  // the shower's (ShowerList::shower_status)
  // D_SH between the fitted orbit and the solution's mean orbit; empty for a
  // solution without an orbit (matched by its radiant).
  std::optional<double> dsh;
  // The angle between the predicted radiant and the solution's, moved to the
  // predicted solar longitude by its drift where the list gives one [degrees];
  // empty when either radiant is missing or not finite.
  std::optional<double> separation;
  // |predicted - solution's| solar longitude [degrees, 0..180] and geocentric
  // speed [km/s]; empty where the solution lacks the value.
  std::optional<double> solar_longitude_difference;
  std::optional<double> speed_difference;
};

// The solutions of the list that match the prediction, the best first: those
// matched by their orbit in the order of D_SH, then those matched by their
// radiant in the order of the radiant's distance; at most options.count.
// Empty when none does.
std::vector<ShowerMatch> match_showers(const ShowerPrediction& prediction, const ShowerList& list,
                                       const MatchOptions& options = {});

// "7/PER, the Perseids (established): D_SH 0.03, radiant 0.6° away" (the
// shower's status; the solution's follows, "(established; this solution
// removed)", where it differs; the numbers as the screens round them).
std::string describe_match(const ShowerMatch& match);

}  // namespace shower
