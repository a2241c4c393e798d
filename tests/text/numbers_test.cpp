// The decimal numbers of the catalogues, the options and the answers: the
// nearest double, as strtod reads the text in the "C" locale (its values
// here are the reference, bit for bit: zeros, subnormal values and
// infinities included), under every locale alike; and the texts that are
// no number, or no whole number, each refused with its message.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "comma_locale.hpp"
#include "text/text.hpp"

namespace shower::text {
namespace {

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// Texts of the decimal grammar: ordinary numbers, signs, a point without
// digits on one side, blanks around, and the edges of the doubles.
std::vector<std::string> decimalTexts() {
  std::vector<std::string> t = {
      "0.58597811", "-0.96714291", "+162.26269", "19860205.89532", "  42  ", "\t3.5", ".5", "5.", "-.25",
      "-0", "+0.0", "0e999999", "1E5", "1e+5", "2.5e-3", "123456789012345678901234567890e-10",
      "0.1", "2.675", "9007199254740993",            // halfway cases of the rounding
      "4e-324", "3e-324", "1e-310",                   // subnormal values
      "2.2250738585072011e-308",                      // the largest subnormal value
      "2.4703282292062328e-324",                      // just above half the smallest: the smallest
      "2.4703282292062327e-324",                      // just below half the smallest: zero
      "1e-400", "-1e-400", "100000e-330",             // zeros of their sign
      "1e-99999999999999999999",                      // an exponent beyond any integer type
      "1.7976931348623157e308",                       // the largest double
      "1.7976931348623159e308", "1e309", "-1e400",    // infinities of their sign
      "0.001e312", "0.0001e312",                      // leading zeros: one infinite, one not
      "1e99999999999999999999",
  };
  // 800 significant digits, beyond the digits a fast path keeps.
  t.push_back("0." + std::string(798, '3') + "7");
  t.push_back("1" + std::string(400, '0') + "e-400");
  return t;
}

TEST(Decimal, TheNearestDoubleAsStrtodReadsInTheCLocale) {
  for (const std::string& t : decimalTexts()) {
    SCOPED_TRACE(t);
    const std::optional<double> x = decimal(t);
    ASSERT_TRUE(x.has_value());
    EXPECT_EQ(bits(*x), bits(std::strtod(t.c_str(), nullptr)));
    EXPECT_TRUE(isNumber(t));
  }
}

TEST(Decimal, TextsOutsideTheGrammarAreNoNumber) {
  for (const char* t : {"", "   ", "inf", "-inf", "nan", "infinity", "0x1p3", "0x10", "1e", "1e+", "e5", ".",
                        "+", "-", "+-5", "--1", "1,5", "1 2", "1.2.3", "1e5.5", "1.5d3", "5-", "1e5e5", "\xD9\xA1"}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(decimal(t).has_value());
    EXPECT_FALSE(isNumber(t));
    EXPECT_FALSE(isDecimal(t));
  }
}

// Under a locale with a decimal comma strtod stops at the '.'; the readers
// give the same doubles as in the "C" locale, and a comma is still no point.
TEST(Decimal, TheSameUnderALocaleWithADecimalComma) {
  std::vector<uint64_t> expected;
  for (const std::string& t : decimalTexts()) expected.push_back(bits(std::strtod(t.c_str(), nullptr)));
  const testlocale::CommaLocale comma;
  SKIP_WITHOUT(comma);
  ASSERT_EQ(std::strtod("0.5", nullptr), 0.0) << "strtod under the comma locale stops at the point";
  const std::vector<std::string> texts = decimalTexts();
  for (size_t k = 0; k < texts.size(); ++k) {
    SCOPED_TRACE(texts[k]);
    const std::optional<double> x = decimal(texts[k]);
    ASSERT_TRUE(x.has_value());
    EXPECT_EQ(bits(*x), expected[k]);
    if (std::isfinite(*x)) {
      EXPECT_EQ(bits(number(texts[k], "x")), expected[k]);
    }
  }
  EXPECT_FALSE(decimal("0,5").has_value());
  EXPECT_EQ(integer("-2026", "year"), -2026);
}

TEST(Number, FieldsRefusedWithTheirMessages) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "q is empty"},
      {" \t ", "q is empty"},
      {"0.9x5", "q \"0.9x5\" is not a number"},
      {" inf ", "q \"inf\" is not a number"},
      {"1,5", "q \"1,5\" is not a number"},
      {"1e999", "q \"1e999\" is too large"},
      {"-1e999", "q \"-1e999\" is too large"},
      {"\x01x", "q \"\\x01x\" is not a number"},
      {"12345678901234567890123456789012345678901234567890x",
       "q \"1234567890123456789012345678901234567890...\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      number(c.text, "q");
      ADD_FAILURE() << "read as a number";
    } catch (const Unreadable& u) {
      EXPECT_EQ(std::string(u.what()), c.message);
    }
  }
  // Too small is no fault: zero, or a subnormal value, of its sign.
  EXPECT_EQ(bits(number("-1e-400", "q")), bits(-0.0));
  EXPECT_EQ(number("4.9e-324", "q"), std::strtod("4.9e-324", nullptr));
}

TEST(Integer, WholeNumbersAndTheirRefusals) {
  const struct {
    const char* text;
    std::optional<int> value;  // empty: refused as not a whole number
  } cases[] = {
      {"2026", 2026}, {"+5", 5}, {"-44", -44}, {" 12 ", 12}, {"\t7", 7}, {"-0", 0},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"+-5", {}}, {"-+5", {}}, {"+", {}}, {"-", {}}, {"2026.5", {}}, {"1e3", {}}, {"12a", {}},
      {"1 2", {}}, {"2147483648", {}}, {"-2147483649", {}}, {"0x10", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.value) {
      EXPECT_EQ(integer(c.text, "year"), *c.value);
    } else {
      try {
        integer(c.text, "year");
        ADD_FAILURE() << "read as a whole number";
      } catch (const Unreadable& u) {
        EXPECT_EQ(std::string(u.what()), "year " + text::quoted(trim(c.text)) + " is not a whole number");
      }
    }
  }
  EXPECT_THROW(integer("  ", "year"), Unreadable);
}

}  // namespace
}  // namespace shower::text
