// The integer extended type against the x87 hardware, in both of its
// 128-bit forms: through the draw's own arithmetic (every output over a
// table of ranges, random bit patterns as bounds), operation by operation
// on random operands of every exponent, on constructed near-ties of each
// rounding step of the draw, and at the limits of the truncation. It runs
// where the processor has the x87 format to compare with.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "arith/draw_arithmetic.hpp"
#include "platform/hardware_extended.hpp"
#include "platform/software_extended.hpp"
#include "x87_fixture.hpp"

namespace nubo {
namespace {

#if NUBO_HAS_X87_LONG_DOUBLE

using testing::describe;
using testing::from_hardware;
using testing::hardware_of;
using testing::Hardware;
using testing::Random64;
using testing::same_double;
using testing::same_drawn;
using testing::same_value;
using testing::to_hardware;

float float_from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

template <typename S>
class IntegerExtendedTest : public ::testing::Test {};
TYPED_TEST_SUITE(IntegerExtendedTest, testing::IntegerForms, testing::FormName);

// Compares the draw of every step-th output of range in the x87 unit and
// in S; returns the number of outputs that differ and reports the first.
template <typename S>
int differing_outputs(QuantityRange range, int step = 1) {
    return testing::differing_outputs<Hardware, S>(range, "hardware", "software", step);
}

TYPED_TEST(IntegerExtendedTest, EveryOutputOfEveryClassOfRange) {
    using S = TypeParam;
    for (const testing::RangeClass& c : testing::RANGE_CLASSES) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(differing_outputs<S>(c.range), 0);
        EXPECT_EQ(exact_grid_points_in<Hardware>(c.range), exact_grid_points_in<S>(c.range));
    }
}

TYPED_TEST(IntegerExtendedTest, RandomBitPatternBounds) {
    using S = TypeParam;
    std::mt19937 bits(20260101);
    int differ = 0;
    for (int i = 0; i < 20000 && differ == 0; ++i) {
        QuantityRange range{float_from_bits(static_cast<std::uint32_t>(bits())),
                            float_from_bits(static_cast<std::uint32_t>(bits()))};
        // Every fourth pair puts hi near lo, where the widths are small and
        // the grid is fine.
        if (i % 4 == 0) range.hi = std::nextafter(range.lo, range.lo + static_cast<float>(bits() % 1000));
        differ += differing_outputs<S>(range, 509);
        if (exact_grid_points_in<Hardware>(range) != exact_grid_points_in<S>(range))
            ADD_FAILURE() << "grid points differ for " << std::hexfloat << range.lo << ", " << range.hi;
    }
    EXPECT_EQ(differ, 0);
}

TYPED_TEST(IntegerExtendedTest, GridValuesOfLargeIndices) {
    using S = TypeParam;
    // The fast path's grid values come from the index directly.
    for (const float lo : {0.0f, -0.0f, 0.1f, -1e6f, 1e20f, FLT_TRUE_MIN}) {
        for (std::uint32_t k = 0; k < 40000; k += 7) {
            const double hardware = grid_value_in(Hardware(k), lo);
            const double software = grid_value_in(S(k), lo);
            ASSERT_TRUE(same_double(hardware, software)) << lo << " index " << k;
        }
    }
}

// The six comparisons of a pair, in the order <, <=, >, >=, ==, !=.
struct Order {
    bool less, less_equal, greater, greater_equal, equal, not_equal;
    friend bool operator==(const Order&, const Order&) = default;
};

// The x87 unit's answers, through the IEEE predicates, in a function of
// their own. Where GCC 12 (x86-64 and mingw-w64, -O2 and -O3) saw both
// sides' comparisons of the same pair in one expression, its jump threading
// folded the hardware's as though any two long doubles were ordered
// (!(ha < hb) taken for ha >= hb): with a NaN operand the software's
// constant answers (false but for !=) made the whole expression false
// without a comparison of the hardware values, and the check failed for a
// correct type (clang, -O0, or -fno-thread-jumps all kept the comparisons).
// Apart, the hardware compares what it is given.
[[gnu::noinline]] Order hardware_order(Hardware a, Hardware b) {
    // Equal is both <= and >=, false with a NaN, as != is then true.
    const bool equal = std::islessequal(a, b) && std::isgreaterequal(a, b);
    return {std::isless(a, b), std::islessequal(a, b), std::isgreater(a, b), std::isgreaterequal(a, b), equal, !equal};
}

// Each operation on random operands of every exponent, subnormals,
// infinities and NaNs included, and on the values the draw builds on.
TYPED_TEST(IntegerExtendedTest, EveryOperationOnRandomOperands) {
    using S = TypeParam;
    Random64 random{7};
    int differ = 0;
    auto check = [&](const char* what, const S& software, Hardware hardware, const S& a, const S& b) {
        if (!same_value(software, hardware) && differ++ < 10)
            ADD_FAILURE() << describe(a) << " " << what << " " << describe(b) << ": software " << describe(software)
                          << ", hardware " << describe(from_hardware<S>(hardware));
    };
    for (int i = 0; i < 400000; ++i) {
        const Hardware ha = testing::random_hardware(random);
        Hardware hb = testing::random_hardware(random);
        // Every eighth pair a few binades apart, where sums round.
        if (i % 8 == 0) hb = std::ldexp(ha, static_cast<int>(random.below(140)) - 70) * (i % 16 == 0 ? -1 : 1);
        const S a = from_hardware<S>(ha);
        const S b = from_hardware<S>(hb);
        ASSERT_TRUE(same_value(from_hardware<S>(to_hardware(a)), ha)) << describe(a);
        check("+", a + b, ha + hb, a, b);
        check("-", a - b, ha - hb, a, b);
        check("*", a * b, ha * hb, a, b);
        check("/", a / b, ha / hb, a, b);
        check("trunc", ExtendedOps<S>::truncate(a), ExtendedOps<Hardware>::truncate(ha), a, a);
        if (!same_double(ExtendedOps<S>::to_double(a), ExtendedOps<Hardware>::to_double(ha)) && differ++ < 10)
            ADD_FAILURE() << "to double " << describe(a);
        EXPECT_EQ(ExtendedOps<S>::is_finite(a), ExtendedOps<Hardware>::is_finite(ha));
        const Order software_order{a < b, a <= b, a > b, a >= b, a == b, a != b};
        if (software_order != hardware_order(ha, hb) && differ++ < 10)
            ADD_FAILURE() << "order of " << describe(a) << " and " << describe(b);
    }
    EXPECT_EQ(differ, 0);
}

// The random operands hold only a few NaNs: every kind of operand against
// every other, in both orders, each comparison against the hardware's.
TYPED_TEST(IntegerExtendedTest, OrderOfEveryKindOfOperand) {
    using S = TypeParam;
    const Hardware quiet = hardware_of({0xC000000000000000u, 0x7FFF});
    const Hardware kinds[] = {
        quiet,
        -quiet,
        hardware_of({0xC000000000000001u, 0x7FFF}),  // a NaN with payload
        std::numeric_limits<Hardware>::infinity(),
        -std::numeric_limits<Hardware>::infinity(),
        std::numeric_limits<Hardware>::max(),
        -std::numeric_limits<Hardware>::max(),
        1.0L,
        -1.0L,
        std::nextafter(1.0L, 2.0L),
        std::numeric_limits<Hardware>::min(),
        std::numeric_limits<Hardware>::denorm_min(),
        -std::numeric_limits<Hardware>::denorm_min(),
        hardware_of({0x7FFFFFFFFFFFFFFFu, 0}),  // the largest subnormal
        0.0L,
        -0.0L,
    };
    for (const Hardware ha : kinds) {
        for (const Hardware hb : kinds) {
            const S a = from_hardware<S>(ha);
            const S b = from_hardware<S>(hb);
            const Order software_order{a < b, a <= b, a > b, a >= b, a == b, a != b};
            EXPECT_TRUE(software_order == hardware_order(ha, hb)) << "order of " << describe(a) << " and " << describe(b);
        }
    }
}

// Returns the significand of x with its last kept bit at bit 0: a tie
// must round to an even one.
template <typename S>
bool ends_even(const S& x) {
    return (x.significand & 1) == 0;
}

// hi - lo of two floats whose exact difference has a bit at the first
// place dropped: lo (or -lo) is one power of two there, exactly a tie, or
// one step of lo's own precision off it on either side.
TYPED_TEST(IntegerExtendedTest, NearTiesOfTheDifferenceOfTheBounds) {
    using S = TypeParam;
    Random64 random{11};
    int ties = 0;
    for (int i = 0; i < 100000; ++i) {
        const auto hi_bits = static_cast<std::uint32_t>(random.next() & 0x807FFFFFu);
        // The power of two 2^(lead - 64) must be a float: lead from -85 on.
        const std::uint32_t field = 127 - 85 + random.below(255 - 42);
        const float hi = float_from_bits(hi_bits | field << 23);
        const bool subtracting = (random.next() & 1) != 0;
        const int power_of_two_hi = (hi_bits & 0x7FFFFFu) == 0 ? 1 : 0;
        // hi - 2^j loses a binade when hi is a power of two of the same sign.
        const bool toward_zero = subtracting != std::signbit(hi);
        const int lead = static_cast<int>(field) - 127 - (toward_zero ? power_of_two_hi : 0);
        const float step = std::ldexp(1.0f, lead - 64);
        for (const float off : {std::nextafter(step, 0.0f), step, std::nextafter(step, 1e30f)}) {
            const float lo = subtracting ? off : -off;
            const QuantityRange range{lo, hi};
            const S software = S(hi) - S(lo);
            ASSERT_TRUE(same_value(software, Hardware(hi) - Hardware(lo)))
                << std::hexfloat << hi << " - " << lo << ": " << describe(software);
            if (off == step) {
                ++ties;
                EXPECT_TRUE(ends_even(software)) << std::hexfloat << hi << " - " << lo;
            }
            // And through the whole draw.
            const int r = static_cast<int>(random.below(RANDOM_OUTPUTS));
            ASSERT_TRUE(same_drawn(draw_value_in<Hardware>(r, range), draw_value_in<S>(r, range)));
        }
    }
    EXPECT_EQ(ties, 100000);
}

// Returns the inverse of odd a modulo 2^64, by Newton's iteration.
constexpr std::uint64_t inverse_of_odd(std::uint64_t a) {
    std::uint64_t x = a;  // right to 3 bits
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;
    return x;
}

// x * m for a whole m (100, or an output of the generator) with x's low
// significand bits chosen so that the exact product lies at a tie, or the
// least step of the product off it on either side.
TYPED_TEST(IntegerExtendedTest, NearTiesOfProductsByTheScaleAndByAnOutput) {
    using S = TypeParam;
    Random64 random{13};
    int ties = 0;
    for (int i = 0; i < 300000; ++i) {
        const std::uint32_t m = i % 3 == 0 ? GRID_SCALE : 1 + random.below(RANDOM_OUTPUTS - 1);
        const int twos = std::countr_zero(m);
        const std::uint64_t odd = m >> twos;
        const int delta = static_cast<int>(random.below(3)) - 1;
        S x;
        x.significand = random.next() | TOP_BIT;
        x.exponent = static_cast<std::int32_t>(random.below(400)) - 200;
        x.negative = (random.next() & 1) != 0;
        // The product's bits below the 64 kept: dropped bits in all.
        const auto dropped_of = [m](std::uint64_t significand) {
            return 64 - std::countl_zero(high_word(wide_product<WordPair>(significand, m)));
        };
        const int dropped = dropped_of(x.significand);
        if (dropped <= twos) continue;  // m a power of two: exact
        // x * odd must be 2^(dropped - 1 - twos) + delta modulo 2^(dropped - twos).
        const int bits = dropped - twos;
        const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
        const std::uint64_t target = (std::uint64_t{1} << (bits - 1)) + static_cast<std::uint64_t>(delta);
        x.significand = (x.significand & ~mask) | ((target * inverse_of_odd(odd)) & mask);
        if (dropped_of(x.significand) != dropped) continue;
        const S product = x * S(m);
        ASSERT_TRUE(same_value(product, to_hardware(x) * Hardware(m))) << describe(x) << " * " << m;
        if (delta == 0) {
            ++ties;
            EXPECT_TRUE(ends_even(product)) << describe(x) << " * " << m;
        }
    }
    EXPECT_GT(ties, 50000);
}

// p + 1: p of 65 bits' weight, where 1 is half the last place (a tie),
// and p near 2^-64 and -2^-65, where p is half the last place of 1 (a tie)
// or one step of p's precision off it.
TYPED_TEST(IntegerExtendedTest, NearTiesOfAddingOne) {
    using S = TypeParam;
    Random64 random{17};
    const S one(1);
    for (int i = 0; i < 100000; ++i) {
        S p;
        p.significand = random.next() | TOP_BIT;
        p.exponent = 1;
        p.negative = (random.next() & 1) != 0;
        if (p.negative && p.significand == TOP_BIT) continue;  // -2^64 + 1 is exact
        const S sum = p + one;
        ASSERT_TRUE(same_value(sum, to_hardware(p) + Hardware(1))) << describe(p);
        EXPECT_TRUE(ends_even(sum)) << describe(p);
    }
    struct Case {
        std::uint64_t significand;
        std::int32_t exponent;
        bool negative;
    };
    const Case cases[] = {
        {TOP_BIT, -127, false},       // 2^-64: the tie between 1 and 1 + 2^-63
        {~std::uint64_t{0}, -128, false},  // just below it
        {TOP_BIT + 1, -127, false},   // just above it
        {TOP_BIT, -128, true},        // -2^-65: the tie between 1 - 2^-64 and 1
        {~std::uint64_t{0}, -129, true},
        {TOP_BIT + 1, -128, true},
    };
    for (const Case& c : cases) {
        S p;
        p.significand = c.significand;
        p.exponent = c.exponent;
        p.negative = c.negative;
        ASSERT_TRUE(same_value(p + one, to_hardware(p) + Hardware(1))) << describe(p);
    }
    // At the ties themselves the even neighbour is 1.
    S tie;
    tie.significand = TOP_BIT;
    tie.exponent = -127;
    EXPECT_TRUE(tie + one == one);
    tie.exponent = -128;
    tie.negative = true;
    EXPECT_TRUE(tie + one == one);
}

// k / 100: a quotient by 25 is never exactly a tie; the nearest it comes
// is a remainder of 12 or 13 of 25 at the first place dropped, on either
// side of one half. Every small index, and large ones made to be near.
TYPED_TEST(IntegerExtendedTest, NearTiesOfTheQuotientByTheScale) {
    using S = TypeParam;
    const S scale(GRID_SCALE);
    for (std::int32_t k = -(1 << 17); k <= (1 << 17); ++k) {
        const S quotient = S(k) / scale;
        ASSERT_TRUE(same_value(quotient, Hardware(k) / Hardware(GRID_SCALE))) << k;
    }
    Random64 random{19};
    int near = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t remainder_wanted = 12 + (random.next() & 1);
        std::uint64_t k = random.next() | TOP_BIT;
        // k * 2^shift / 25 has 64 bits before the first place dropped.
        const auto shift_of = [](std::uint64_t n) { return n < (std::uint64_t{25} << 59) ? 5 : 4; };
        const int shift = shift_of(k);
        // Make (k * 2^shift) mod 25 the wanted remainder: 2^shift is
        // invertible mod 25, 2^5 = 7 and 2^4 = 16, inverses 18 and 11.
        const std::uint64_t inverse = shift == 5 ? 18 : 11;
        const std::uint64_t residue = remainder_wanted * inverse % 25;
        k = k - k % 25 + residue;
        if (k < TOP_BIT || shift_of(k) != shift) continue;  // wrapped past 2^64, or another binade
        S x;
        x.significand = k;
        x.exponent = static_cast<std::int32_t>(random.below(80)) - 10;
        x.negative = (random.next() & 1) != 0;
        x = ExtendedOps<S>::truncate(x);  // an index is whole
        if (x.significand != k) continue;
        ++near;
        const S quotient = x / scale;
        ASSERT_TRUE(same_value(quotient, to_hardware(x) / Hardware(GRID_SCALE))) << describe(x);
        // The definition: below one half rounds down, above it up.
        const std::uint64_t expected =
            (k / 25 << shift) + ((k % 25) << shift) / 25 + (remainder_wanted == 13 ? 1 : 0);
        EXPECT_EQ(quotient.significand, expected) << describe(x);
    }
    EXPECT_GT(near, 100000);
}

// A divisor whose odd part is below 2^16 takes the quotient's short path,
// which rounds by the first bit dropped alone and counts on the sum never
// carrying out of 64 bits. Dividends whose quotient lies just below a
// power of two (where a carry would show), at the ends of the significand
// and at random, by small, large and random odd parts, of every sign.
TYPED_TEST(IntegerExtendedTest, QuotientsBySmallOddDivisors) {
    using S = TypeParam;
    Random64 random{29};
    std::vector<std::uint64_t> odds{3, 5, 7, 25, 255, 257, 32767, 65535};
    for (int i = 0; i < 24; ++i) odds.push_back((random.below(1 << 15) << 1) | 1);
    for (const std::uint64_t odd : odds) {
        std::vector<std::uint64_t> dividends{TOP_BIT, TOP_BIT + 1, ~std::uint64_t{0}, ~std::uint64_t{0} - 1};
        // odd * 2^j - d, quotients 2^j - d / odd, for j putting it in range.
        for (int j = 48; j < 64; ++j)
            for (std::uint64_t d = 1; d < 4; ++d) {
                const std::uint64_t a = (odd << j) - d;
                if ((odd << j) >> j == odd && a >= TOP_BIT) dividends.push_back(a);
            }
        for (int i = 0; i < 2000; ++i) dividends.push_back(random.next() | TOP_BIT);
        for (const std::uint64_t a : dividends) {
            S x, y;
            x.significand = a;
            x.exponent = static_cast<std::int32_t>(random.below(200)) - 100;
            x.negative = (random.next() & 1) != 0;
            y.significand = odd << std::countl_zero(odd);
            y.exponent = -std::countl_zero(odd) - static_cast<std::int32_t>(random.below(8));
            y.negative = (random.next() & 1) != 0;
            ASSERT_TRUE(same_value(x / y, to_hardware(x) / to_hardware(y))) << describe(x) << " / " << describe(y);
        }
    }
}

// q + lo with lo one power of two at q's first place dropped (a tie), or
// one step of lo's precision off it, of either sign.
TYPED_TEST(IntegerExtendedTest, NearTiesOfAddingTheLowerBound) {
    using S = TypeParam;
    Random64 random{23};
    int ties = 0;
    for (int i = 0; i < 100000; ++i) {
        S q;
        q.significand = random.next() | TOP_BIT;
        q.negative = (random.next() & 1) != 0;
        // 2^(exponent - 1) must be a float: exponent - 1 from -149 to 127.
        q.exponent = static_cast<std::int32_t>(random.below(276)) - 148;
        const float step = std::ldexp(1.0f, q.exponent - 1);
        const bool same_sign = (random.next() & 1) != 0;
        for (const float off : {std::nextafter(step, 0.0f), step, std::nextafter(step, 1e30f)}) {
            const float lo = same_sign != q.negative ? off : -off;
            const S sum = q + S(lo);
            ASSERT_TRUE(same_value(sum, to_hardware(q) + Hardware(lo))) << describe(q) << " + " << lo;
            if (off == step && sum.exponent == q.exponent) {
                ++ties;
                EXPECT_TRUE(ends_even(sum)) << describe(q) << " + " << lo;
            }
        }
    }
    EXPECT_GT(ties, 50000);
}

// Rounding to double: the 11 bits dropped (more below 2^-1022) at one
// half, or one step of the extended value off it, over the whole range of
// doubles, subnormals and the edge of overflow included.
TYPED_TEST(IntegerExtendedTest, NearTiesOfRoundingToDouble) {
    using S = TypeParam;
    Random64 random{29};
    int ties = 0;
    for (int i = 0; i < 300000; ++i) {
        S x;
        x.significand = random.next() | TOP_BIT;
        x.negative = (random.next() & 1) != 0;
        const auto lead = static_cast<std::int32_t>(random.below(1023 + 1075)) - 1074;
        x.exponent = lead - 63;
        const int dropped = std::min(64, 11 + std::max(0, -1022 - lead));
        const int delta = static_cast<int>(random.below(3)) - 1;
        const std::uint64_t low = dropped == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << dropped) - 1;
        const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
        x.significand = (x.significand & ~low) | (half + static_cast<std::uint64_t>(delta));
        if ((x.significand & TOP_BIT) == 0) continue;
        const double software = ExtendedOps<S>::to_double(x);
        ASSERT_TRUE(same_double(software, ExtendedOps<Hardware>::to_double(to_hardware(x)))) << describe(x);
        if (delta == 0 && std::isfinite(software) && software != 0) {
            ++ties;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(software) & 1, 0u) << describe(x);
        }
    }
    // The largest double and the tie above it, which rounds to infinity.
    S top;
    top.significand = ~std::uint64_t{0} << 11;
    top.exponent = 1023 - 63;
    EXPECT_EQ(ExtendedOps<S>::to_double(top), DBL_MAX);
    top.significand |= std::uint64_t{1} << 10;
    EXPECT_EQ(ExtendedOps<S>::to_double(top), std::numeric_limits<double>::infinity());
    EXPECT_GT(ties, 50000);
}

// Results below 2^-16382 keep their last bit at 2^-16445, and round
// there: k * 2^-16446 for odd k is a tie, half a unit between two
// subnormals, and one step of the first operand's precision moves it just
// off, either side; products and quotients by powers of two both reach it.
TYPED_TEST(IntegerExtendedTest, NearTiesOfSubnormalResults) {
    using S = TypeParam;
    constexpr Hardware inf = std::numeric_limits<Hardware>::infinity();
    const Hardware half_way = std::ldexp(Hardware{1}, -8223);  // squared, 2^-16446: half the last unit
    for (int k = 1; k < 80; k += 2) {
        const Hardware tie = std::ldexp(static_cast<Hardware>(k), -8223);
        for (const Hardware ha : {std::nextafter(tie, -inf), tie, std::nextafter(tie, inf)}) {
            const S a = from_hardware<S>(ha);
            const S b = from_hardware<S>(half_way);
            const Hardware product = ha * half_way;
            EXPECT_TRUE(same_value(a * b, product)) << describe(a) << " * " << describe(b);
            EXPECT_TRUE(same_value(-a * b, -product)) << "-" << describe(a) << " * " << describe(b);
            const Hardware divisor = std::ldexp(Hardware{1}, 8223);
            EXPECT_TRUE(same_value(a / from_hardware<S>(divisor), ha / divisor)) << describe(a) << " / 2^8223";
        }
    }
}

// The only invalid draws are those of a non-finite bound, at every output
// (0 included: infinity times zero); the widest finite ranges draw at every
// output, and indices around 2^63 and 2^64, where a signed 64-bit integer
// would end, are truncated as the hardware truncates them.
TYPED_TEST(IntegerExtendedTest, DomainBoundaryOfTheTruncation) {
    using S = TypeParam;
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const QuantityRange invalid[] = {{0, inf}, {-inf, 0}, {inf, inf}, {-inf, inf}, {nan, 0}, {0, nan}, {inf, 1}};
    for (const QuantityRange range : invalid) {
        for (int r = 0; r < static_cast<int>(RANDOM_OUTPUTS); ++r) {
            ASSERT_TRUE(draw_value_in<Hardware>(r, range).invalid);
            ASSERT_TRUE(draw_value_in<S>(r, range).invalid) << range.lo << " " << range.hi << " output " << r;
        }
    }
    // hi near 2^63 / 100 and 2^64 / 100: u crosses 2^63 or 2^64 as the
    // output grows.
    const float two_63 = std::ldexp(1.0f, 63) / 100;
    const float two_64 = std::ldexp(1.0f, 64) / 100;
    const QuantityRange valid[] = {
        {-FLT_MAX, FLT_MAX},
        {FLT_MAX, -FLT_MAX},
        {0, FLT_MAX},
        {0, std::nextafter(two_63, 0.0f)},
        {0, two_63},
        {0, std::nextafter(two_63, inf)},
        {0, two_63 * 1.0001f},
        {0, two_64},
        {0, std::nextafter(two_64, inf)},
        {-two_63, 0},
        {two_64, 0},
    };
    for (const QuantityRange range : valid) {
        SCOPED_TRACE(range.hi);
        EXPECT_EQ(differing_outputs<S>(range), 0);
        for (int r = 0; r < static_cast<int>(RANDOM_OUTPUTS); r += 97) EXPECT_FALSE(draw_value_in<S>(r, range).invalid);
    }
    // Truncation itself around those limits and around zero.
    const auto p2 = [](int n) { return std::ldexp(Hardware(1), n); };
    const Hardware half = p2(-1);
    for (const Hardware h : {p2(63), p2(64), -p2(63), p2(63) - half, p2(64) - half, p2(62) + half, half, -half,
                             1 - p2(-64), p2(-64) - 1, 1 + half, -1 - half, p2(-70), -p2(-70), p2(63) + 1,
                             p2(80) + p2(20)}) {
        const S x = from_hardware<S>(h);
        EXPECT_TRUE(same_value(ExtendedOps<S>::truncate(x), ExtendedOps<Hardware>::truncate(h))) << describe(x);
    }
}

#else

TEST(IntegerExtended, NeedsX87HardwareToCompareWith) {
    GTEST_SKIP() << "this processor has no x87 long double to compare the integer type with";
}

#endif

}  // namespace
}  // namespace nubo
