// Field editing and the record rules of the console layer.
#include "dialogue/console.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace shower {
namespace {

// One edited number: x written as Fw.d must give text exactly, leading blanks included, so each
// text is w characters long.
struct FCase {
  double x;
  int w, d;
  const char* text;
};

// A result too wide for its w columns becomes w asterisks, and the width is judged after rounding.
// 9.96 as F4.1 rounds to 10.0 and just fits, while 99.96 rounds to 100.0, needs five columns and
// gives "****". The zero before the point is left out below one, but a carry brings the digit
// back: 0.99996 as F6.4 is 1.0000. Infinities and NaN fill the field with asterisks too.
TEST(EditF, RoundsTheSixteenDigitStringAndDropsLeadingZero) {
  const double inf = std::numeric_limits<double>::infinity();
  const FCase cases[] = {
      {0.0567, 6, 3, "  .057"},
      {-0.0004, 6, 3, "  .000"},    // rounds to zero: no sign
      {-0.0006, 6, 3, " -.001"},
      {-12.34, 5, 1, "-12.3"},
      {-123.4, 5, 1, "*****"},
      {0.25, 5, 1, "   .3"},        // half rounds up
      {2.675, 5, 2, " 2.68"},       // binary value is below 2.675, its 16 digits are not
      {0.123, 6, 3, "  .123"},
      {-0.5, 5, 1, "  -.5"},
      {123.4567, 6, 3, "******"},
      {99.96, 4, 1, "****"},
      {9.96, 4, 1, "10.0"},
      {0.0005, 6, 3, "  .001"},
      {0.0, 6, 3, "  .000"},
      {-0.0, 6, 3, "  .000"},
      {1e-300, 6, 3, "  .000"},
      {0.00049999, 6, 3, "  .000"},
      {0.9543, 6, 4, " .9543"},
      {0.99996, 6, 4, "1.0000"},
      {359.96, 5, 1, "360.0"},
      {48.25, 5, 1, " 48.3"},
      {59.1234, 6, 2, " 59.12"},
      {-58.05, 5, 1, "-58.1"},
      {1111.0, 7, 4, "*******"},
      {99.9994, 6, 3, "99.999"},
      {99.9995, 6, 3, "******"},    // rounds to 100.000, one column too many
      {9.99e+98, 6, 3, "******"},
      {1e300, 8, 1, "********"},
      {123456.75, 8, 1, "123456.8"},
      {12345678.0, 8, 1, "********"},
      {inf, 6, 3, "******"},
      {-inf, 6, 3, "******"},
      {std::nan(""), 5, 1, "*****"},
  };
  for (const FCase& c : cases) {
    // The trace names the row, because EXPECT_EQ lets the loop run on after a mismatch.
    SCOPED_TRACE(testing::Message() << c.x << " F" << c.w << "." << c.d);
    EXPECT_EQ(EDITF(c.x, c.w, c.d), c.text);
  }
}

// Integers stand at the right of the field and text at the left. The sign takes a column, so -9999
// fills I5 and 123456 overflows to asterisks. Text that is too long is cut, not starred: JUNE in
// A2 keeps its first two letters.
TEST(EditOther, IntegerCharacterAndBlankFields) {
  EXPECT_EQ(EDITI(2024, 5), " 2024");
  EXPECT_EQ(EDITI(-9999, 5), "-9999");
  EXPECT_EQ(EDITI(0, 5), "    0");
  EXPECT_EQ(EDITI(123456, 5), "*****");
  EXPECT_EQ(EDITX(3), "   ");
  EXPECT_EQ(EDITA("MAY", 4), "MAY ");
  EXPECT_EQ(EDITA("JUNE", 2), "JU");
}

// The magnitude chooses the form: 9999999.5 is still written with fixed point, 12345678.9 goes to
// the exponent form, and so does zero. The exponent has a sign and three digits, which leaves room
// for E+100.
TEST(EditList, FixedPointBetweenOneAndTenMillionElseExponent) {
  EXPECT_EQ(EDITLIST(4.5), "       4.500000000000000");
  EXPECT_EQ(EDITLIST(4.0000001), "       4.000000100000000");
  EXPECT_EQ(EDITLIST(1.0), "       1.000000000000000");
  EXPECT_EQ(EDITLIST(9999999.5), " 9999999.500000000000000");
  EXPECT_EQ(EDITLIST(-2.25), "      -2.250000000000000");
  EXPECT_EQ(EDITLIST(12345678.9), "  1.234567890000000E+007");
  EXPECT_EQ(EDITLIST(0.5), "  5.000000000000000E-001");
  EXPECT_EQ(EDITLIST(1e100), "  1.000000000000000E+100");
  EXPECT_EQ(EDITLIST(0.0), "  0.000000000000000E+000");
  // Both forms must fill the same 24 columns, also with a minus sign or a three-digit exponent.
  for (const double x : {4.5, 12345678.9, -0.001, 1e-300}) {
    EXPECT_EQ(EDITLIST(x).size(), 24u) << x;
  }
}

// One typed line read as Fw.d, with the value it must give.
struct FRead {
  const char* line;
  int w, d;
  double value;
};

// Without a typed point the last d digits are the fraction, so "30" read as F10.5 is 30 / 100000 =
// 0.0003, while "30." is 30. The field is cut first: of "12345678901" the ten characters
// 1234567890 remain, and seven decimals make 123.456789. Blanks are dropped, not read as zeros, so
// "1 5" is 15 before scaling, and a comma ends the field.
TEST(ReadF, ImpliedDecimalsBlanksCommasAndExponents) {
  const FRead cases[] = {
      {"5", 10, 5, 0.00005},
      {".5", 10, 5, 0.5},
      {"0.5", 10, 5, 0.5},
      {"12345678901", 10, 7, 123.456789},  // only ten characters are read
      {"1.5,7", 10, 5, 1.5},
      {"   2.5", 10, 5, 2.5},
      {"\t2.5", 10, 5, 2.5},
      {"", 10, 5, 0.0},
      {"     ", 10, 5, 0.0},
      {"30", 10, 5, 0.0003},
      {"30.", 10, 5, 30.0},
      {"30.0", 10, 5, 30.0},
      {"1 5", 10, 5, 0.00015},
      {"1", 10, 7, 0.0000001},
      {"10", 10, 7, 0.000001},
      {"0.00000001", 10, 7, 0.00000001},
      {"9.9999999", 10, 7, 9.9999999},
      {"15E2", 10, 5, 0.015},              // fraction digits first, then the exponent
      {"1.5E2", 10, 5, 150.0},
      {"1.5D2", 10, 5, 150.0},
      {"1.5e-3", 10, 5, 0.0015},
      {"1.5d+1", 10, 5, 15.0},
      {"2.0+3", 10, 5, 2000.0},            // a signed exponent without its letter
      {"2.0-3", 10, 5, 0.002},
      {"+359.99999", 10, 5, 359.99999},
      {"-12.5", 10, 5, -12.5},
      {"1.0000000009", 10, 7, 1.0},
      {"1.0E-999", 10, 5, 0.0},
      {"1.5\r", 10, 5, 1.5},               // stripped by the line reader; a CR is invalid inside a field
  };
  for (const FRead& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.line << "\" F" << c.w << "." << c.d);
    // No row expects -1, so a read that reports success without storing a value fails the
    // comparison.
    double v = -1.0;
    // The row with a carriage return expects a refusal, and its value column is not compared.
    // READF gets the raw text here, whereas Console::readF accepts the same line end in the CRLF
    // test below.
    if (std::string(c.line).find('\r') != std::string::npos) {
      EXPECT_FALSE(READF(c.line, c.w, c.d, v));
      continue;
    }
    ASSERT_TRUE(READF(c.line, c.w, c.d, v));
    // The comparison has no tolerance: the text must give the very double the compiler makes of
    // the literal, so a scaling step that adds a rounding error would show up.
    EXPECT_EQ(v, c.value);
  }
}

TEST(ReadF, OverflowIsInfiniteAndMinusZeroKeepsItsSign) {
  double v = 0.0;
  ASSERT_TRUE(READF("1.0E999", 10, 5, v));
  EXPECT_TRUE(std::isinf(v));
  ASSERT_TRUE(READF("-0", 10, 5, v));
  EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(std::signbit(v));
}

// An exponent needs digits after its letter or sign, and a number needs at least one digit. The
// forms 0x10, inf and nan are listed because the C library's strtod would take them.
TEST(ReadF, RefusesWhatIsNotANumber) {
  const char* bad[] = {"abc", ".", "+", "-", "E5", "5E", "5E+", "5+", "1.2.3", "1.5x", "--1",
                       "1e5e5", "0x10", "inf", "nan"};
  for (const char* line : bad) {
    double v = 0.0;
    EXPECT_FALSE(READF(line, 10, 5, v)) << '"' << line << '"';
  }
  double v = 0.0;
  // The length is given because a plain C string would end at the zero byte. The literal is split
  // so that \0 and 5 are not read together as one octal escape.
  EXPECT_FALSE(READF(std::string_view("1\0" "5", 3), 10, 5, v));
  EXPECT_FALSE(READF("\xC3\xA9", 10, 5, v));
  // What lies beyond the field does not matter.
  EXPECT_TRUE(READF("1.5       garbage", 10, 5, v));
  // The number and its seven blanks fill the ten columns, so the garbage starts right behind the
  // field.
  EXPECT_EQ(v, 1.5);
}

// The field is cut to five characters before anything else, and leading blanks count: "-10000"
// gives -1000 and "  2026" gives 202. An empty line is 0, so a caller cannot tell it from a typed
// zero.
TEST(ReadI, SignAndDigitsOnly) {
  const struct {
    const char* line;
    int value;
  } good[] = {{"", 0}, {"12", 12}, {"-10000", -1000}, {"10000", 10000}, {"+5", 5},
              {"1 2", 12}, {"-0", 0}, {"12,3", 12}, {"  2026", 202}, {"2026 xyz", 2026}};
  for (const auto& c : good) {
    int v = -7;
    ASSERT_TRUE(READI(c.line, 5, v)) << '"' << c.line << '"';
    EXPECT_EQ(v, c.value) << '"' << c.line << '"';
  }
  // A point or an exponent, valid in an F field, makes an integer answer invalid.
  for (const char* line : {"+", "-", "abc", "1.5", "1e3", "20x6", "--1"}) {
    int v = 0;
    EXPECT_FALSE(READI(line, 5, v)) << '"' << line << '"';
  }
}

// Leading blanks are not skipped and the case is kept, so a caller that wants to accept both e and
// E must compare both.
TEST(ReadA1, FirstCharacterOrBlank) {
  EXPECT_EQ(READA1("e"), 'e');
  EXPECT_EQ(READA1(" e"), ' ');
  EXPECT_EQ(READA1(""), ' ');
  EXPECT_EQ(READA1("EXIT"), 'E');
}

TEST(Console, LineAdvanceComesBeforeARecordAndOnlyWhenALineIsOpen) {
  std::istringstream in("2.5\n");
  std::ostringstream out;
  Console con(in, out);
  con.write({slash, slash});      // three empty records
  con.write({" PROMPT"});
  // The first of the three records only opens the line: three blank lines
  // stand above the prompt.
  EXPECT_EQ(out.str(), "\n\n\nPROMPT");
  EXPECT_EQ(con.readF(10, 5), 2.5);
  EXPECT_EQ(out.str(), "\n\n\nPROMPT\n") << "reading ends the open line first";
  con.write({" NEXT"});           // shown right below the typed line
  con.write({slash, " AFTER ONE BLANK LINE"});
  // The first character of a record is its control character and is not shown. One of the two
  // blanks of X(2) is used up that way and the other stands before Q; the "+" comes later in the
  // record and is printed as it is.
  con.write({X(2), A("Q"), "+", X(2), F(5, 1, 48.25), I(5, 2026)});
  EXPECT_EQ(out.str(), "\n\n\nPROMPT\nNEXT\n\nAFTER ONE BLANK LINE\n Q+   48.3 2026");
  // The record above is still open, so the stop ends that line before its message.
  EXPECT_THROW(con.stop(), ProgramStop);
  EXPECT_EQ(out.str(),
            "\n\n\nPROMPT\nNEXT\n\nAFTER ONE BLANK LINE\n Q+   48.3 2026\nStop - Program terminated.\n");
}

// Reading the answer has already ended the MENU line, so the stop must not add a line advance of
// its own, or a blank line would appear.
TEST(Console, StopRightAfterAnAnswerStartsOnTheFreshLine) {
  std::istringstream in("q\n");
  std::ostringstream out;
  Console con(in, out);
  con.write({" MENU"});
  EXPECT_EQ(con.readA1(), 'q');
  EXPECT_THROW(con.stop(), ProgramStop);
  EXPECT_EQ(out.str(), "MENU\nStop - Program terminated.\n");
}

// In the expected text, "0" leaves a blank line, "+" returns to the start of the same line, and
// "1" ends the line and sends a form feed, backspace, blank and return. An unknown character such
// as x acts like a blank and is not shown. The list record keeps all its 24 columns, none being
// taken as control.
TEST(Console, OtherControlCharactersAndListRecord) {
  std::istringstream in("");
  std::ostringstream out;
  Console con(in, out);
  con.write({" A"});
  con.write({"0B"});
  con.write({"+C"});
  con.write({"1D"});
  con.write({"xE"});
  con.writeList(4.5);
  EXPECT_EQ(out.str(), "A\n\nB\rC\n\f\b \rD\nE\n       4.500000000000000");
}

TEST(Console, ReadsCrLfLinesAndALastLineWithoutLineEnd) {
  std::istringstream in("1.5\r\n2.5");
  std::ostringstream out;
  Console con(in, out);
  EXPECT_EQ(con.readF(10, 5), 1.5);
  EXPECT_EQ(con.readF(10, 5), 2.5);
  // The unfinished last line counted as an answer; only now is the input exhausted.
  EXPECT_THROW(con.readF(10, 5), InputFailure);
}

// A console does not ask again after text that is no number; it throws. The end of the input also
// throws for readA1, although an empty line would read as a blank.
TEST(Console, InvalidAnswersAndEndOfInputFail) {
  {
    std::istringstream in("abc\n");
    std::ostringstream out;
    Console con(in, out);
    EXPECT_THROW(con.readI(5), InputFailure);
  }
  {
    std::istringstream in("abc\n");
    std::ostringstream out;
    Console con(in, out);
    EXPECT_THROW(con.readF(10, 7), InputFailure);
  }
  {
    std::istringstream in("");
    std::ostringstream out;
    Console con(in, out);
    EXPECT_THROW(con.readA1(), InputFailure);
  }
  {
    // A megabyte line is read whole and only its field is used.
    std::istringstream in("1.5       " + std::string(1 << 20, 'x') + "\n");
    std::ostringstream out;
    Console con(in, out);
    EXPECT_EQ(con.readF(10, 5), 1.5);
  }
}

}  // namespace
}  // namespace shower
