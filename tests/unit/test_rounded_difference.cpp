// The difference of two doubles rounded once, on every target: beside the
// midpoints where a 64-bit intermediate (i686's x87 unit) rounds twice, and
// against the processor's own subtraction made to round once.
#include <bit>
#include <cfloat>
#include <cstdint>
#include <ios>
#include <limits>

#include <gtest/gtest.h>

#include "arith/float_error.hpp"
#include "arith/rounded_difference.hpp"
#include "platform/processor.hpp"
#include "random64.hpp"
#include "same_bits.hpp"

namespace nubo {
namespace {

// Where double arithmetic is evaluated in the x87 registers (FLT_EVAL_METHOD
// 2), nubo's control word gives it 64-bit significands.
#if FLT_EVAL_METHOD == 2 && NUBO_PROCESSOR_X86 && defined(__GNUC__)
#define NUBO_TEST_X87_DOUBLES 1
#else
#define NUBO_TEST_X87_DOUBLES 0
#endif

// Returns a - b as the processor subtracts doubles, stored as a double.
double plain_difference(double a, double b) {
    volatile double x = a;  // no folding at the compiler's precision
    volatile double y = b;
    volatile double difference = x - y;
    return difference;
}

// Returns a - b rounded once by the processor itself: on the x87 unit with
// its precision control at 53 bits for the one subtraction, which rounds
// once where the result is a normal double (its exponent range is wider).
double hardware_difference(double a, double b) {
#if NUBO_TEST_X87_DOUBLES
    std::uint16_t saved = 0;
    asm volatile("fnstcw %0" : "=m"(saved));
    const std::uint16_t precision_53 = static_cast<std::uint16_t>((saved & ~0x0300) | 0x0200);
    asm volatile("fldcw %0" : : "m"(precision_53));
    const double difference = plain_difference(a, b);
    asm volatile("fldcw %0" : : "m"(saved));
    return difference;
#else
    return plain_difference(a, b);
#endif
}

constexpr double MAX = std::numeric_limits<double>::max();
constexpr double INF = std::numeric_limits<double>::infinity();

// Each result is worked out from the binary expansions by hand. twice is what
// rounding first to a 64-bit significand gives, where that is another double:
// the exact difference lies just beside a midpoint of two doubles, closer
// than half a unit of the 64-bit significand, so the first rounding lands on
// the midpoint and the second goes to the even neighbour.
struct Case {
    const char* name;
    double a;
    double b;
    double once;
    double twice;  // 0 where it is once too
};

const Case BESIDE_TIES[] = {
    // 1 - 2^-54 - 2^-66: below the midpoint 1 - 2^-54, and the even side is 1.
    {"below a midpoint, down", 1.0, 0x1.0008p-54, 0x1.fffffffffffffp-1, 1.0},
    // 1 + 2^-53 + 2^-65: above the midpoint 1 + 2^-53, and the even side is 1.
    {"above a midpoint, up", 1.0, -0x1.0008p-53, 0x1.0000000000001p+0, 1.0},
    // (1 + 2^-52) + 2^-53 - 2^-105: below the midpoint, whose even side is up.
    {"below a midpoint, odd", 0x1.0000000000001p+0, -0x1.fffffffffffffp-54, 0x1.0000000000001p+0,
     0x1.0000000000002p+0},
    // nubo-seed's step from a lower bound of -2^-60 (1 + 2^-23) to the grid
    // point 0.01 - 2^-59 above it: 0.01's double less 2^-60, plus 2^-83.
    {"a step of a hundredth", 0x1.47ae147ae147ap-7, -0x1.000002p-60, 0.01, 0x1.47ae147ae147ap-7},
    {"a step of a hundredth, downwards", -0x1.47ae147ae147ap-7, 0x1.000002p-60, -0.01, -0x1.47ae147ae147ap-7},
};

const Case EXACT_AND_EDGES[] = {
    {"on a midpoint, even below", 1.0, -0x1p-53, 1.0, 0},
    {"on a midpoint, even above", 0x1.0000000000001p+0, -0x1p-53, 0x1.0000000000002p+0, 0},
    {"rounds up to a power of two", 0x1.fffffffffffffp+0, -0x1.8p-53, 2.0, 0},
    {"cancels to one unit", 1.0, 0x1.fffffffffffffp-1, 0x1p-53, 0},
    {"within a binade", 1.75, 1.25, 0.5, 0},
    {"within a binade, negative", -0x1.fffffffffffffp+3, -0x1p+3, -0x1.ffffffffffffep+2, 0},
    {"within a binade, to one unit", 0x1.0000000000001p+0, 1.0, 0x1p-52, 0},
    {"the smaller lost entirely", 1.5, 0x1p-1000, 1.5, 0},
    {"the smaller lost, just below a power of two", 1.0, 0x1p-1000, 1.0, 0},
    {"equal operands", 5.0, 5.0, 0.0, 0},
    {"equal negative operands", -5.0, -5.0, 0.0, 0},
    {"less zero", 3.0, 0.0, 3.0, 0},
    {"from zero", 0.0, 3.0, -3.0, 0},
    {"from negative zero", -0.0, 3.0, -3.0, 0},
    {"zero less zero", 0.0, 0.0, 0.0, 0},
    {"negative zero less zero", -0.0, 0.0, -0.0, 0},
    {"negative zero less negative zero", -0.0, -0.0, 0.0, 0},
    {"zero less negative zero", 0.0, -0.0, 0.0, 0},
    {"subnormals", 0x1p-1074, 0x1p-1073, -0x1p-1074, 0},
    {"a normal less a subnormal", 0x1p-1022, 0x1p-1074, 0x0.fffffffffffffp-1022, 0},
    {"subnormals to a normal", 0x0.8p-1022, -0x0.8p-1022, 0x1p-1022, 0},
    {"the largest, less half a unit below", MAX, -0x1.fffffffffffffp969, MAX, 0},
    {"the largest, on the midpoint to infinity", MAX, -0x1p970, INF, 0},
    {"the largest twice", MAX, -MAX, INF, 0},
    {"the largest twice, negative", -MAX, MAX, -INF, 0},
};

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(same_bits(rounded_difference(c.a, c.b), c.once));
    EXPECT_TRUE(same_bits(hardware_difference(c.a, c.b), c.once));
}

TEST(RoundedDifference, BesideMidpoints) {
    setup_float_environment();
    for (const Case& c : BESIDE_TIES) {
        check(c);
        // Each case is one that double arithmetic on the x87 unit gets wrong.
        if (NUBO_TEST_X87_DOUBLES) {
            EXPECT_TRUE(same_bits(plain_difference(c.a, c.b), c.twice)) << c.name;
        }
    }
}

TEST(RoundedDifference, ExactResultsAndEdges) {
    setup_float_environment();
    for (const Case& c : EXACT_AND_EDGES) check(c);
}

using testing::Random64;

// Returns a double with random fraction and sign and the exponent field
// field; now and then its fraction begins with a run of zeros or ones, so
// that a difference with it lies close to a midpoint.
double random_double(Random64& random, std::uint64_t field) {
    const std::uint64_t bits = random.next();
    std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFu;
    const auto run = static_cast<int>(random.below(24));
    const std::uint64_t top = ~std::uint64_t{0} << (52 - run) & 0xFFFFFFFFFFFFFu;
    switch (random.below(3)) {
        case 0: fraction &= ~top; break;
        case 1: fraction |= top; break;
        default: break;
    }
    return std::bit_cast<double>((bits & (std::uint64_t{1} << 63)) | field << 52 | fraction);
}

// Operands up to 70 binades apart, where one rounding and two differ most,
// within the normal range, where the x87 unit at 53 bits rounds once.
TEST(RoundedDifference, AgreesWithOneRoundingOfTheProcessor) {
    setup_float_environment();
    Random64 random{20270102};
    std::uint64_t twice = 0;
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t field = 1023 - 400 + random.below(800);
        const double a = random_double(random, field);
        const double b = random_double(random, field - random.below(71));
        const double expected = hardware_difference(a, b);
        ASSERT_TRUE(same_bits(rounded_difference(a, b), expected)) << std::hexfloat << a << " - " << b;
        ASSERT_TRUE(same_bits(rounded_difference(b, a), hardware_difference(b, a))) << std::hexfloat << b << " - " << a;
        if (std::bit_cast<std::uint64_t>(plain_difference(a, b)) != std::bit_cast<std::uint64_t>(expected)) ++twice;
    }
    // The cases reach the midpoints: on the x87 unit, some of them do round twice.
    if (NUBO_TEST_X87_DOUBLES) {
        EXPECT_GT(twice, 0u);
    }
    EXPECT_TRUE(NUBO_TEST_X87_DOUBLES || twice == 0);
}

}  // namespace
}  // namespace nubo
