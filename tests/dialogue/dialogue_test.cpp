// The input dialogue, driven by a script of answers, compared byte for byte.
#include "dialogue/dialogue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "time/time.hpp"

namespace shower {
namespace {

// Runs the full set of questions on a script of answers, fills in, and returns all that was
// written. The typed answers are not echoed, so they are absent from the text. When the script
// runs out, InputFailure leaves this function and the output is lost, so the tests that expect it
// keep their own streams.
std::string run(const std::string& script, Inputs& in, bool fromMenu = false) {
  std::istringstream is(script);
  std::ostringstream os;
  Console con(is, os);
  ASKALLDATA(con, in, fromMenu);
  return os.str();
}

// Each prompt but the node's gets a refused answer and then an accepted one. The questions come in
// a fixed order, so an answer more or less in the script would shift all that follow to the wrong
// prompt.
TEST(Dialogue, EveryRefusalShowsItsRecordAndAsksAgain) {
  const std::string script =
      "0.00000001\n0.9595\n"   // q: 1e-8 is refused although the message names 1e-7
      "10.0\n0.9632\n"         // e
      "360.0\n153.0\n"         // argument of perihelion
      "360\n"                  // node: 360 without a point is 0.0036, accepted
      "180.0\n113.5\n"         // inclination
      "10000\n1992\n"          // perihelion year
      "\n12\n"                 // month: an empty line is 0, refused
      "32.0\n12.3\n"           // day
      "10000\n2026\n";         // year of investigation
  // A repeated prompt comes without the three blank lines that open the dialogue, but the year of
  // investigation brings its own blank line each time. The last record has no line end, since a
  // line is ended only by what comes next.
  const std::string expected =
      "\n\n\nPERIHELION DISTANCE IN AU _._______\n"
      "ONLY A VALUE IN THE RANGE FROM 0.0000001 TO 9.9999999 IS ACCEPTABLE.\n"
      "PERIHELION DISTANCE IN AU _._______\n"
      "ECCENTRICITY _._______\n"
      "ONLY A VALUE IN THE RANGE FROM 0.0 TO 9.9999999 IS ACCEPTABLE.\n"
      "ECCENTRICITY _._______\n"
      "ARGUMENT OF PERIHELION IN DEGREES ___._____\n"
      "ONLY A VALUE IN THE RANGE FROM 0.0 TO 359.99999 DEGREES IS ACCEPTABLE.\n"
      "ARGUMENT OF PERIHELION IN DEGREES ___._____\n"
      "NODE IN DEGREES ___._____\n"
      "INCLINATION IN DEGREES ___._____\n"
      "ONLY A VALUE IN THE RANGE FROM 0.0 TO 179.99999 DEGREES IS ACCEPTABLE.\n"
      "INCLINATION IN DEGREES ___._____\n"
      "DATE OF PERIHELION PASSAGE - YEAR _____\n"
      "ONLY A VALUE IN THE RANGE FROM -9999 TO 9999 IS ACCEPTABLE.\n"
      "DATE OF PERIHELION PASSAGE - YEAR _____\n"
      "   - MONTH __\n"
      "ONLY A VALUE IN THE RANGE FROM 1 TO 12 IS ACCEPTABLE.\n"
      "   - MONTH __\n"
      "   - DAY __._____\n"
      "ONLY A VALUE IN THE RANGE FROM 0.0 TO 31.99999 IS ACCEPTABLE.\n"
      "   - DAY __._____\n"
      "\nYEAR OF INVESTIGATION OF POTENTIAL SHOWER _____\n"
      "ONLY A VALUE IN THE RANGE FROM -9999 TO 9999 IS ACCEPTABLE.\n"
      "\nYEAR OF INVESTIGATION OF POTENTIAL SHOWER _____\n"
      "\n\nWAIT FOR A MINUTE, PLEASE, THE COMPUTATION IS EXECUTED.";
  Inputs in;
  EXPECT_EQ(run(script, in), expected);
  EXPECT_EQ(in.EB[orb::Q], 0.9595);
  EXPECT_EQ(in.EB[orb::E], 0.9632);
  EXPECT_EQ(in.EB[orb::PERI], 153.0);
  EXPECT_EQ(in.EB[orb::NODE], 0.0036);
  EXPECT_EQ(in.EB[orb::INCL], 113.5);
  EXPECT_EQ(in.YINV, 2026);
  // 1992 December 12.3 is JD 2448968.8; 2026 and 2027 January 1.0 are
  // JD 2461041.5 and 2461406.5.
  EXPECT_NEAR(in.EB[orb::TPERI], (2448968.8 - 2451545.0) / 36525.0, 1e-14);
  // Times are Julian centuries of 36525 days counted from JD 2451545.0, so 2026 begins at 9496.5 /
  // 36525 = 0.26. TEND is the start of the following year, here 365 days later.
  EXPECT_DOUBLE_EQ(in.TBEG, (2461041.5 - 2451545.0) / 36525.0);
  EXPECT_DOUBLE_EQ(in.TEND, (2461406.5 - 2451545.0) / 36525.0);
}

TEST(Dialogue, RangeLimits) {
  // The answers for q, e, omega, Omega, i, year, month, day and year of
  // investigation, each at the limit of its range that is still accepted.
  const std::string script =
      "0.0000001\n\n359.99999\n0\n179.99999\n-9999\n1\n0\n-10000\n";
  Inputs in;
  const std::string out = run(script, in);
  // The range messages begin with ONLY, so its absence shows that each answer was taken at its
  // first prompt.
  EXPECT_EQ(out.find("ONLY"), std::string::npos) << out;
  EXPECT_EQ(in.EB[orb::Q], 0.0000001);
  EXPECT_EQ(in.EB[orb::E], 0.0);
  EXPECT_EQ(in.EB[orb::PERI], 359.99999);
  EXPECT_EQ(in.EB[orb::INCL], 179.99999);
  EXPECT_EQ(in.YINV, -1000) << "I5 reads the first five characters of -10000";
  double T1 = 0.0;
  double T2 = 0.0;
  // The expected time comes from DATEJD itself. This checks that the typed year, month and day
  // reach it unchanged, not that the calendar arithmetic is right.
  DATEJD(-9999, 1, 0.0, T1, T2);
  EXPECT_EQ(in.EB[orb::TPERI], T2);
}

// Each script answers the earlier prompts acceptably and ends with the value to be refused. A bare
// 1 is enough to get past q, as seven implied decimals make it 0.0000001, the lowest accepted
// value. The day 1.0E999 is read as infinity, so it is the range check that refuses it.
TEST(Dialogue, UpperLimitsAreRefused) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"10.0\n", "ONLY A VALUE IN THE RANGE FROM 0.0000001 TO 9.9999999 IS ACCEPTABLE."},
      {"1\n10.0\n", "ONLY A VALUE IN THE RANGE FROM 0.0 TO 9.9999999 IS ACCEPTABLE."},
      {"1\n.5\n1\n360.0\n", "ONLY A VALUE IN THE RANGE FROM 0.0 TO 359.99999 DEGREES IS ACCEPTABLE."},
      {"1\n.5\n1\n1\n1\n1\n13\n", "ONLY A VALUE IN THE RANGE FROM 1 TO 12 IS ACCEPTABLE."},
      {"1\n.5\n1\n1\n1\n1\n1\n1.0E999\n", "ONLY A VALUE IN THE RANGE FROM 0.0 TO 31.99999 IS ACCEPTABLE."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Inputs in;
    std::istringstream is(c.script);
    std::ostringstream os;
    Console con(is, os);
    // After the refusal the prompt is shown again and finds no more input. Catching the exception
    // here keeps what was written in os for the search below.
    EXPECT_THROW(ASKALLDATA(con, in, false), InputFailure) << "the script ends after the refusal";
    // The line end belongs to the search: it appears only when the repeated prompt follows the
    // message.
    EXPECT_NE(os.str().find(std::string(c.error) + "\n"), std::string::npos) << os.str();
  }
}

TEST(Dialogue, FromAMenuThirtyFourBlankLinesPrecedeTheFirstPrompt) {
  std::istringstream is("1\n");
  std::ostringstream os;
  Console con(is, os);
  // This read leaves no line open, so all 34 line ends that follow are blank lines.
  EXPECT_EQ(con.readA1(), '1');  // the menu answer just typed
  EXPECT_THROW(ASKALLDATA(con, *std::make_unique<Inputs>(), true), InputFailure);
  // The line end after the prompt is written before the read, so it is there even though no answer
  // follows.
  EXPECT_EQ(os.str(), std::string(34, '\n') + "PERIHELION DISTANCE IN AU _._______\n");
}

// ASKYEAR must set only the year and its interval. The orbit is filled beforehand, with -0.1 as
// its perihelion time, to show that this value survives.
TEST(Dialogue, YearOnlyKeepsTheOrbit) {
  Inputs in;
  in.EB = {0.5, 0.5, 10.0, 20.0, 30.0, -0.1};
  std::istringstream is("2000\n");
  std::ostringstream os;
  Console con(is, os);
  ASKYEAR(con, in);
  EXPECT_EQ(os.str(), "\nYEAR OF INVESTIGATION OF POTENTIAL SHOWER _____\n\n\n"
                      "WAIT FOR A MINUTE, PLEASE, THE COMPUTATION IS EXECUTED.");
  EXPECT_EQ(in.EB[orb::TPERI], -0.1);
  // January 1.0 of 2000 falls half a day before the epoch, so TBEG is slightly negative: -0.5 /
  // 36525.
  EXPECT_EQ(in.TBEG, (2451544.5 - 2451545.0) / 36525.0);
}

}  // namespace
}  // namespace shower
