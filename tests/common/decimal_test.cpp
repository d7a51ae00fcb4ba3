/*
 * Checks the conversions between 64-bit integers and decimal text, with tables of inputs and
 * expected results that concentrate on the limits. Two ways of reading a number are held apart:
 * leadingNumber takes what it can from the front of a text and clamps to the signed range, while
 * wholeNumber and parseSeed accept a text entirely or give no value. Adding clamps in the same way
 * as leadingNumber, and grouping works on the text itself, so it also takes fractions and unsigned
 * values.
 */
#include "common/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace quindaro {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(Decimal, TextIsTheShortestDecimal) {
  struct Case {
    std::int64_t value;
    std::string_view text;
  };
  // The lowest value is a case of its own because its magnitude, 9223372036854775808, is one more
  // than the largest signed value, so it cannot simply be negated and then written.
  const Case cases[] = {{0, "0"},
                        {-11, "-11"},
                        {350, "350"},
                        {339, "339"},
                        {13, "13"},
                        {-1, "-1"},
                        {1000000, "1000000"},
                        {kMax, "9223372036854775807"},
                        {kMin, "-9223372036854775808"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decimalText(c.value), c.text);
    // Reading the text back must give the same value, at both limits too.
    EXPECT_EQ(leadingNumber(decimalText(c.value)), c.value);
  }
}

TEST(Decimal, LeadingNumberReadsSignAndDigits) {
  struct Case {
    std::string_view text;
    std::int64_t value;
  };
  // At most one sign is read, so "--5" stops before any digit and gives 0. The limits are tried
  // one step inside, exactly on and one step past; "92233720368547758070" is the largest value
  // with one more digit, so it passes the limit by a factor of ten.
  const Case cases[] = {
      {"0", 0},
      {"-11", -11},
      {"350", 350},
      {"+5", 5},
      {"007", 7},
      {"-0", 0},
      {"12abc", 12},
      {"12.5", 12},
      {"3-4", 3},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"--5", 0},
      {"-x1", 0},
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},
      {"99999999999999999999999", kMax},
      {"-9223372036854775807", kMin + 1},
      {"-9223372036854775808", kMin},
      {"-9223372036854775809", kMin},
      {"-99999999999999999999999", kMin},
      {"92233720368547758070", kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(leadingNumber(c.text), c.value);
  }
}

TEST(Decimal, SaturatingAdd) {
  struct Case {
    std::int64_t a;
    std::int64_t b;
    std::int64_t sum;
  };
  // Operands of opposite sign can never overflow, so the largest plus the lowest is exactly -1, in
  // either order. Only sums such as kMax + 1 or kMin - 1 are held at the limit.
  const Case cases[] = {
      {0, 0, 0},        {-11, 350, 339},      {0, -11, -11},       {kMax - 1, 1, kMax},
      {kMax, 1, kMax},  {kMax, kMax, kMax},   {1, kMax, kMax},     {kMin + 1, -1, kMin},
      {kMin, -1, kMin}, {kMin, kMin, kMin},   {-1, kMin, kMin},    {kMax, kMin, -1},
      {kMin, kMax, -1}, {kMax, -1, kMax - 1}, {kMin, 1, kMin + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " + " << c.b);
    EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum);
  }
}

TEST(Decimal, GroupedByThousands) {
  struct Case {
    std::string_view decimal;
    std::string_view grouped;
  };
  // Groups are counted leftwards from the decimal point and the sign is no digit: "-100" gets no
  // comma, and the digits after the point stay ungrouped.
  const Case cases[] = {
      {"0", "0"},
      {"999", "999"},
      {"1000", "1,000"},
      {"-1000", "-1,000"},
      {"-100", "-100"},
      {"123456", "123,456"},
      {"1234567.891", "1,234,567.891"},
      {"-1234.5", "-1,234.5"},
      {"0.12345", "0.12345"},
      {"18446744073709551615", "18,446,744,073,709,551,615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimal);
    EXPECT_EQ(groupedDigits(c.decimal), c.grouped);
  }
  EXPECT_EQ(groupedCount(0), "0");
  EXPECT_EQ(groupedCount(1'000'000), "1,000,000");
  EXPECT_EQ(groupedCount(std::numeric_limits<std::uint64_t>::max()), "18,446,744,073,709,551,615");
}

TEST(Decimal, WholeNumbersAreDigitsOnlyWithin64Bits) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
  };
  // Leading zeros are allowed, but a sign, space, comma or point makes the whole text invalid:
  // "1.5" gives no value here, where leadingNumber would give 1. One past the unsigned maximum is
  // refused, not clamped.
  const Case cases[] = {
      {"0", 0},
      {"24", 24},
      {"007", 7},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1,000", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"1.5", std::nullopt},
      {"\xef\xbc\x91", std::nullopt},  // a full-width 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wholeNumber(c.text), c.value);
    EXPECT_EQ(parseSeed(c.text), c.value);  // every 64-bit whole number is a seed
  }
  EXPECT_EQ(seedRange(), "a whole number from 0 to 18446744073709551615");
}

}  // namespace
}  // namespace quindaro
