#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format_text.hpp"
#include "generator/draw.hpp"

namespace nubo {
namespace {

using testing::exponent_text;
using testing::fixed_text;

constexpr double DOUBLE_MAX = std::numeric_limits<double>::max();
constexpr double DOUBLE_TRUE_MIN = std::numeric_limits<double>::denorm_min();
constexpr double INF = std::numeric_limits<double>::infinity();

std::string printf_text(const char* format, double value) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    return {buffer, static_cast<std::size_t>(n)};
}

struct Case {
    double value;
    std::string expected;
};

TEST(FormatFixed, Cases) {
    const Case cases[] = {
        {0.0, "0.00"},
        {-0.0, "-0.00"},
        {1.5, "1.50"},
        {-123.456, "-123.46"},
        {0.01, "0.01"},
        {0.1f, "0.10"},
        {999.97, "999.97"},
        {-0.001, "-0.00"},  // the sign stays when the digits round to zero
        {-0.004999, "-0.00"},
        {DOUBLE_TRUE_MIN, "0.00"},
        {-DOUBLE_TRUE_MIN, "-0.00"},
        {0.005, "0.01"},    // 0.005000000000000000104...: above the tie
        {1.005, "1.00"},    // 1.00499999999999989...: below it
        {2.675, "2.67"},
        {0.995, "0.99"},
        {99.995, "100.00"},  // 99.99500000000000454...: the carry adds a digit
        {1e15, "1000000000000000.00"},
        {9999999999999998.0, "9999999999999998.00"},
        {123456789.125, "123456789.12"},
        {INF, "inf"},
        {-INF, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(fixed_text(c.value), c.expected);
    }
}

TEST(FormatFixed, TiesToEven) {
    // Exact binary halves of a hundredth go to the even last digit.
    const Case cases[] = {
        {0.125, "0.12"}, {0.375, "0.38"}, {0.625, "0.62"}, {0.875, "0.88"}, {-0.125, "-0.12"},
        {1.125, "1.12"}, {2.375, "2.38"}, {0.005859375, "0.01"},  // 0.005859375 is above the tie
        {1048576.125, "1048576.12"}, {1048576.375, "1048576.38"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(fixed_text(c.value), c.expected);
    }
}

TEST(FormatFixed, EighteenSignificantDigitsThenZeros) {
    const Case cases[] = {
        {1e16, "10000000000000000.00"},
        {12345678901234568.0, "12345678901234568.00"},
        {1e20, "100000000000000000000.00"},
        // The float nearest 1e20 is 100000002004087734272.
        {1e20f, "100000002004087734000.00"},
        {-1e20f, "-100000002004087734000.00"},
        // ...677877719597056: the 19th digit rounds the 18th up.
        {123456789012345678901234567890.0, "123456789012345678000000000000.00"},
        {static_cast<double>(std::numeric_limits<float>::max()), "340282346638528860000000000000000000000.00"},
        {DOUBLE_MAX, "179769313486231571" + std::string(291, '0') + ".00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.substr(0, 40));
        EXPECT_EQ(fixed_text(c.value), c.expected);
        EXPECT_LE(c.expected.size(), MAX_FIXED_CHARS);
    }
}

TEST(FormatFixed, DiffersFromPrintfOnlyPastEighteenDigits) {
    EXPECT_EQ(printf_text("%.2f", 1e20f), "100000002004087734272.00");
    EXPECT_NE(fixed_text(1e20f), printf_text("%.2f", 1e20f));
}

TEST(FormatExponent, Cases) {
    const Case cases[] = {
        {0.0, "0.000000e+00"},
        {-0.0, "-0.000000e+00"},
        {1.5, "1.500000e+00"},
        {0.21, "2.100000e-01"},
        {12345.67f, "1.234567e+04"},
        {0.000015f, "1.500000e-05"},
        {-123.456, "-1.234560e+02"},
        {1e100, "1.000000e+100"},
        {1e-100, "1.000000e-100"},
        {1e22, "1.000000e+22"},
        {static_cast<double>(std::numeric_limits<float>::max()), "3.402823e+38"},
        {static_cast<double>(std::numeric_limits<float>::denorm_min()), "1.401298e-45"},
        {DOUBLE_MAX, "1.797693e+308"},
        {std::numeric_limits<double>::min(), "2.225074e-308"},
        {DOUBLE_TRUE_MIN, "4.940656e-324"},
        {-DOUBLE_TRUE_MIN, "-4.940656e-324"},
        {INF, "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(exponent_text(c.value), c.expected);
        EXPECT_LE(c.expected.size(), MAX_EXPONENT_CHARS);
    }
}

TEST(FormatExponent, TiesToEvenAndCarry) {
    const Case cases[] = {
        {1048576.5, "1.048576e+06"}, {1048577.5, "1.048578e+06"}, {123456.25, "1.234562e+05"},
        {123456.75, "1.234568e+05"}, {9999998.5, "9.999998e+06"}, {9999999.5, "1.000000e+07"},
        {9999999.4, "9.999999e+06"}, {0.99999996, "1.000000e+00"}, {0.9999999499, "9.999999e-01"}, {-9999999.5, "-1.000000e+07"},
        // Ties beyond seven integer digits, where the digits come from a
        // division rather than a multiplication.
        {12345675.0, "1.234568e+07"}, {12345665.0, "1.234566e+07"},
        {123456750000000.0, "1.234568e+14"}, {123456650000000.0, "1.234566e+14"},
        {99999995.0, "1.000000e+08"}, {99999985.0, "9.999998e+07"},
        // Both sides of each end of the magnitudes done with integers.
        {0x1p-10, "9.765625e-04"}, {std::nextafter(0x1p-10, 0.0), "9.765625e-04"},
        {0x1p49, "5.629500e+14"}, {std::nextafter(0x1p49, 0.0), "5.629500e+14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(exponent_text(c.value), c.expected);
    }
}

// Random doubles spread over a range of binary exponents, from a fixed seed
// so that every run checks the same values.
struct Sampler {
    std::mt19937_64 bits{20111507};

    double with_exponent_between(int low, int high) {
        std::uniform_int_distribution<int> exponent(low, high);
        const double mantissa = 1.0 + static_cast<double>(bits() >> 12) * 0x1p-52;
        const double v = std::ldexp(mantissa, exponent(bits));
        return (bits() & 1) != 0 ? -v : v;
    }

    // Values the way the draw makes them: a float bound plus hundredths.
    double like_a_draw() {
        std::uniform_int_distribution<int> index(0, 32767);
        const auto lo = static_cast<float>(with_exponent_between(-20, 40));
        return grid_point(QuantityRange{lo, lo}, static_cast<std::uint32_t>(index(bits)));
    }
};

TEST(FormatFixed, AgreesWithPrintfBelow1e16) {
    Sampler sampler;
    int checked = 0;
    for (int i = 0; i < 1000000; ++i) {
        const double v = i % 2 == 0 ? sampler.with_exponent_between(-40, 53) : sampler.like_a_draw();
        if (!(std::fabs(v) < 1e16)) continue;
        ++checked;
        const std::string expected = printf_text("%.2f", v);
        if (fixed_text(v) != expected) {
            ADD_FAILURE() << "value " << printf_text("%.17g", v) << ": " << fixed_text(v) << " instead of " << expected;
            break;
        }
    }
    EXPECT_GT(checked, 500000);
}

// The fixed text of 18 significant digits and the decimal exponent of the
// first, with zeros for every later digit position.
std::string fixed_from_digits(bool negative, std::uint64_t digits18, int exponent) {
    if (digits18 == 1000000000000000000ULL) {  // a carry out of the 18th digit
        digits18 /= 10;
        ++exponent;
    }
    const std::string digits = std::to_string(digits18);
    const int integer_digits = exponent + 1;
    std::string text = negative ? "-" : "";
    text += digits.substr(0, static_cast<std::size_t>(std::min(integer_digits, 18)));
    if (integer_digits > 18) text += std::string(static_cast<std::size_t>(integer_digits - 18), '0');
    text += '.';
    text += integer_digits >= 18 ? "00" : digits.substr(static_cast<std::size_t>(integer_digits)) + "0";
    return text;
}

// Past 1e16 the 18 digits are those of the exact value rounded half to even,
// as printf's "%.17e" gives them, followed by zeros.
std::string eighteen_digit_fixed(double v) {
    const std::string e17 = printf_text("%.17e", v);  // [-]d.(17 digits)e+XX
    const bool negative = e17[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    const std::size_t e = e17.find('e');
    const std::string digits = e17.substr(first, 1) + e17.substr(first + 2, e - first - 2);
    return fixed_from_digits(negative, std::stoull(digits), std::stoi(e17.substr(e + 1)));
}

TEST(FormatFixed, EighteenCorrectlyRoundedDigitsFrom1e16) {
    Sampler sampler;
    for (int i = 0; i < 200000; ++i) {
        const double v = sampler.with_exponent_between(54, 1023);
        if (fixed_text(v) != eighteen_digit_fixed(v)) {
            ADD_FAILURE() << "value " << printf_text("%.30e", v) << ": " << fixed_text(v);
            break;
        }
    }
}

// Values whose digit after the last one written lies within a hair of 5:
// the scaled value in extended precision lands on the half or across it,
// and only an exact comparison rounds them the right way.
TEST(FormatNearTies, ExactComparisonDecides) {
    struct BitsCase {
        std::uint64_t bits;
        const char* what;
    };
    const BitsCase exponent_cases[] = {
        {0x3EDAEF04C4C24239, "6.42148650000000000009773e-06"},
        {0x460098FADDAC71A8, "164374450000000000003569352704"},
        {0x7575130017A4F74F, "6.3286025000000000001758e+257"},
    };
    for (const BitsCase& c : exponent_cases) {
        SCOPED_TRACE(c.what);
        double v;
        std::memcpy(&v, &c.bits, sizeof v);
        EXPECT_EQ(exponent_text(v), printf_text("%e", v));
    }
    // 319503747911879710000000 and its neighbours: the 19th digit is 0.5
    // away from a tie by less than the scaling resolves.
    for (const double v : {3.1950374791187971e+23, 5e22 + 2097152.0 * 3, 1.2345678901234567e+30}) {
        SCOPED_TRACE(printf_text("%.25e", v));
        EXPECT_EQ(fixed_text(v), eighteen_digit_fixed(v));
    }
}

TEST(FormatExponent, AgreesWithPrintf) {
    Sampler sampler;
    for (int i = 0; i < 1000000; ++i) {
        // A third of the values near the magnitudes of a table's masses.
        const double v = i % 3 == 0   ? sampler.with_exponent_between(-1074, 1023)
                         : i % 3 == 1 ? sampler.with_exponent_between(-12, 50)
                                      : sampler.like_a_draw();
        const std::string expected = printf_text("%e", v);
        if (exponent_text(v) != expected) {
            ADD_FAILURE() << "value " << printf_text("%.17g", v) << ": " << exponent_text(v) << " instead of " << expected;
            break;
        }
    }
}

}  // namespace
}  // namespace nubo

namespace nubo {
namespace {

// The one integer writer, against the standard library's.
TEST(FormatInteger, AgreesWithToString) {
    std::vector<std::int64_t> cases = {0, -1, std::numeric_limits<std::int64_t>::min(),
                                       std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t power = 1; power <= std::numeric_limits<std::int64_t>::max() / 10; power *= 10) {
        for (std::int64_t near : {power - 1, power, power + 1}) {
            cases.push_back(near);
            cases.push_back(-near);
        }
    }
    for (std::int64_t value : cases) {
        SCOPED_TRACE(value);
        char text[MAX_INTEGER_CHARS];
        EXPECT_EQ(std::string(text, format_integer(value, text)), std::to_string(value));
    }
}

TEST(FormatDigits, LeadingZerosToTheWidth) {
    struct DigitsCase {
        std::uint64_t n;
        int count;
        const char* text;
    };
    const DigitsCase cases[] = {{0, 1, "0"}, {7, 4, "0007"}, {59, 2, "59"}, {2011, 4, "2011"}, {5, 0, ""},
                          {18446744073709551615ULL, 20, "18446744073709551615"}, {123, 3, "123"}};
    for (const DigitsCase& c : cases) {
        SCOPED_TRACE(c.text);
        char text[20];
        format_digits(c.n, c.count, text);
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(c.count)), c.text);
    }
}

}  // namespace
}  // namespace nubo
