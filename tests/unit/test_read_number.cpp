#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "front/read_number.hpp"
#include "float_report.hpp"

namespace nubo {
namespace {

constexpr std::int64_t INT64_LARGEST = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t INT64_SMALLEST = std::numeric_limits<std::int64_t>::min();

// A run of nines is the largest number with that many digits, so 30 of them already pass the 19
// digits of the int64 limits.
std::string digits(std::size_t n, char digit = '9') { return std::string(n, digit); }

TEST(ReadCount, LenientDecimalPrefix) {
    struct Case {
        std::string text;
        std::int64_t expected;
    };
    // White space may come before the sign but not after it, so "- 5" gives 0. A second sign, a
    // point, an exponent letter or the x of "0x10" ends the number. The byte 0xA0 does not count
    // as white space. Its literal is split because a hex escape would otherwise take in the
    // following 5.
    const Case cases[] = {
        {"", 0},        {"+", 0},        {"-", 0},          {"abc", 0},       {"12abc", 12},
        {"+7", 7},      {"-5", -5},      {"0", 0},          {"-0", 0},        {"007", 7},
        {"  42", 42},   {"\t\n\v\f\r 9", 9}, {"1 2", 1},    {"0x10", 0},      {"- 5", 0},
        {"+-5", 0},     {"12.9", 12},    {"1e3", 1},        {"\xA0" "5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_count(c.text), c.expected);
    }
}

TEST(ReadCount, CountsBeyond16BitsKeepTheirValue) {
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    // A narrower integer on the way would show here: 65537 would become 1 in 16 bits, and
    // 4294967297, which is 2^32 + 1, would become 1 in 32.
    const Case cases[] = {{"32767", 32767}, {"32768", 32768}, {"40000", 40000}, {"65537", 65537},
                          {"70000", 70000}, {"4294967297", 4294967297}, {"-40000", -40000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_count(c.text), c.expected);
    }
}

TEST(ReadCount, DigitsBeyondInt64Saturate) {
    struct Case {
        std::string text;
        std::int64_t expected;
    };
    // The negative limit is one larger in magnitude than the positive one, so 9223372036854775808
    // is exact with a minus and saturates without it. Letters after an oversized number still just
    // end it.
    const Case cases[] = {
        {"9223372036854775807", INT64_LARGEST},
        {"9223372036854775808", INT64_LARGEST},
        {"18446744073709551617", INT64_LARGEST},  // would wrap to 1 modulo 2^64
        {digits(10000), INT64_LARGEST},
        {"-9223372036854775808", INT64_SMALLEST},
        {"-9223372036854775809", INT64_SMALLEST},
        {"-" + digits(10000), INT64_SMALLEST},
        {digits(30) + "abc", INT64_LARGEST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(read_count(c.text), c.expected);
    }
}

// Saturation starts exactly past int64_t's range, 2^63 - 1 up and -2^63
// down, on both sides of each limit and with each last digit around it:
// every text inside the range reads as its own value.
TEST(ReadCount, SaturatesExactlyPastTheLimits) {
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"9223372036854775799", INT64_LARGEST - 8},
        {"9223372036854775800", INT64_LARGEST - 7},
        {"9223372036854775806", INT64_LARGEST - 1},
        {"9223372036854775807", INT64_LARGEST},
        {"9223372036854775808", INT64_LARGEST},
        {"9223372036854775809", INT64_LARGEST},
        {"+9223372036854775806", INT64_LARGEST - 1},
        {"00009223372036854775806", INT64_LARGEST - 1},
        {"922337203685477580", 922337203685477580},
        {"92233720368547758070", INT64_LARGEST},
        {"-9223372036854775799", INT64_SMALLEST + 9},
        {"-9223372036854775800", INT64_SMALLEST + 8},
        {"-9223372036854775807", INT64_SMALLEST + 1},
        {"-9223372036854775808", INT64_SMALLEST},
        {"-9223372036854775809", INT64_SMALLEST},
        {"-00009223372036854775807", INT64_SMALLEST + 1},
        {"-922337203685477580", -922337203685477580},
        {"-92233720368547758080", INT64_SMALLEST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_count(c.text), c.expected);
    }
}

// Equal as stored: the same bits, so that -0 and 0 differ and NaN equals NaN.
::testing::AssertionResult same_float(float actual, float expected) {
    // Two NaNs with different bits would fail here, which is why the NaN words are checked with
    // isnan instead.
    if (std::memcmp(&actual, &expected, sizeof(float)) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " instead of " << expected;
}

TEST(ReadBound, DecimalSyntax) {
    struct Case {
        std::string text;
        float expected;
    };
    // An exponent without digits is dropped whole, so "1e+" is 1, and "2e3.5" stops at the second
    // point with 2000. A minus carries over to zero only when a digit was read: "-0" gives -0, but
    // "-" and "-." give plain 0. Floats near 1000000 lie 0.0625 apart, so the final .01 of
    // "1000000.01" is rounded away.
    const Case cases[] = {
        {"0", 0.0f},       {"2.5e1", 25.0f},  {"  -3", -3.0f},     {"+7", 7.0f},      {"abc", 0.0f},
        {".5", 0.5f},      {"5.", 5.0f},      {"-.25", -0.25f},    {"1E2", 100.0f},   {"1e+2", 100.0f},
        {"1e-2", 0.01f},   {"1.5.5", 1.5f},   {"1,5", 1.0f},       {"12abc", 12.0f},  {"\t\n\v\f\r 4", 4.0f},
        {"0x10", 0.0f},    {"1e", 1.0f},      {"1e+", 1.0f},       {"1e-", 1.0f},     {"1ex", 1.0f},
        {"1e+-2", 1.0f},   {"2e3.5", 2000.0f}, {"-0", -0.0f},      {"0.1", 0.1f},     {"1000000.01", 1000000.0f},
        {"", 0.0f},        {"+", 0.0f},       {"-", 0.0f},         {".", 0.0f},       {"-.", 0.0f},
        {".e5", 0.0f},     {"e5", 0.0f},      {"--1", 0.0f},       {"+ 1", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(same_float(read_bound(c.text), c.expected));
    }
}

TEST(ReadBound, SignedUpperCaseWords) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        float expected;  // NaN stands for any NaN
    };
    // A word counts only with an explicit sign and in capitals; otherwise there is no number and
    // the result is 0. The three letters INF are enough, and what follows them is ignored.
    const Case cases[] = {
        {"+INF", inf},  {"-INF", -inf}, {"+INFINITY", inf}, {"  -INFxyz", -inf},
        {"INF", 0.0f},  {"inf", 0.0f},  {"+inf", 0.0f},     {"-Inf", 0.0f},    {"+IN", 0.0f},
        {"INFINITY", 0.0f}, {"infinity", 0.0f},
        {"NAN", 0.0f},  {"nan", 0.0f},  {"+nan", 0.0f},     {"+NA", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(same_float(read_bound(c.text), c.expected));
    }
    for (const char* text : {"+NAN", "-NAN", "+NANxyz"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(std::isnan(read_bound(text)));
    }
}

TEST(ReadBound, RangeOfDoubleAndFloat) {
    constexpr float largest = std::numeric_limits<float>::max();
    struct Case {
        std::string text;
        float expected;
    };
    // The exponent can't be judged apart from the digits: 99990 zeros after the point put the 1 at
    // 10^-99991, and e99995 brings it back to 10^4.
    const Case cases[] = {
        // Too small for a double reads as zero, signed like the text.
        {"1e-400", 0.0f}, {"-1e-400", -0.0f}, {"1e-99999999999999999999", 0.0f},
        {"0.000" + std::string(500, '0') + "1", 0.0f},
        // Zero with any exponent is still zero, not an overflow.
        {"0e99999999999999999999", 0.0f}, {std::string(5000, '0') + "e400", 0.0f},
        // Exponents around the limits of 32- and 64-bit integers, which must
        // neither wrap nor saturate into the wrong sign.
        {"1e-2147483648", 0.0f}, {"1e-2147483649", 0.0f}, {"-1e-4294967296", -0.0f}, {"1e-4294967297", 0.0f},
        {"1e-9223372036854775808", 0.0f}, {"1e-18446744073709551617", 0.0f}, {"1e-330", 0.0f},
        {"0e2147483648", 0.0f}, {"0e-9223372036854775809", 0.0f},
        // Below the smallest normal float: subnormal or zero, no error.
        {"1e-40", 1e-40f}, {"1e-45", 1e-45f}, {"1e-50", 0.0f},
        // Up to FLT_MAX plus half an ulp, exclusive, rounds to FLT_MAX.
        {"3.4028235e38", largest}, {"3.40282356e38", largest}, {"-3.4028235e38", -largest},
        // Leading zeros do not change the magnitude.
        {"0." + std::string(99990, '0') + "1e99995", 1e4f},
        {"1" + std::string(9999, '0') + "e-9999", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_TRUE(same_float(read_bound(c.text), c.expected));
    }
}

TEST(ReadBound, ManyDigitsRoundThroughDouble) {
    struct Case {
        std::string text;
        float expected;
    };
    // The last case pins the two roundings: going straight from the text to float would give the
    // successor of 1 instead.
    const Case cases[] = {
        {"0." + std::string(10000, '3'), 1.0f / 3.0f},
        {"1" + std::string(29, '0') + "." + std::string(9970, '0'), 1e29f},
        {"0.1" + std::string(10000, '0') + "1", 0.1f},
        // Just above the halfway point between 1 and its float successor: the
        // double nearest to it is the halfway point itself, which then goes
        // to the even float, 1.
        {"1.00000005960464477539062500000001", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_TRUE(same_float(read_bound(c.text), c.expected));
    }
}

TEST(ReadBoundDeathTest, MagnitudesBeyondFloatOverflow) {
    // 1e39 fits a double but not a float, while 1e400 fits neither, and both must end the same
    // way. 3.4028236e38 lies just past the half ulp above FLT_MAX, where 3.40282356e38 still
    // rounds down to it.
    const std::string cases[] = {
        "1e39", "-1e39", "1e400", "-1e400", "3.5e38", "3.4028236e38", "1e99999999999999999999", "0.1e400",
        // Exponents around the limits of 32- and 64-bit integers.
        "1e2147483647", "1e2147483648", "-1e4294967296", "1e4294967297", "1e9223372036854775807",
        "1e9223372036854775808", "-1e18446744073709551617", "0.0001e2147483649",
        std::string(400, '9'), "+1" + std::string(10000, '0'), "-" + std::string(39, '9'),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        // The read runs in a child process, so the loop goes on after each exit. Both the exit
        // code 3 and the text on stderr must match.
        EXPECT_EXIT(read_bound(text), ::testing::ExitedWithCode(3),
                    float_report_pattern("Overflow"));
    }
}

}  // namespace
}  // namespace nubo
