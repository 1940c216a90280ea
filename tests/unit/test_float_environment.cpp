// The set-up puts the unit into the draw's environment whatever state the
// process started in: another rounding, and on x87 the 53-bit precision
// control that FreeBSD and the Windows x64 ABI start processes with.
#include <cfenv>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "arith/float_error.hpp"
#include "generator/draw.hpp"
#include "platform/float_control.hpp"
#include "platform/hardware_extended.hpp"
#include "platform/threads.hpp"

namespace nubo {
namespace {

// A draw whose index depends on the 64-bit significand: with lo = 2^-56 and
// hi = 0.25, hi - lo = 2^-2 - 2^-56 has 54 significant bits. Held in 64 bits,
// t = 100 * (hi - lo) + 1 = 26 - 25 * 2^-54 exactly, and output 16384 = 2^14
// gives u = t * 2^14 / 2^15 = 13 - 25 * 2^-55, so k = 12: the value is
// 0.12 + 2^-56. Rounded to 53 bits, hi - lo is a tie that goes to the even
// 0.25, t = 26, u = 13 and k = 13: the value would be 0.13.
const float LO = std::ldexp(1.0f, -56);
constexpr float HI = 0.25f;
constexpr int OUTPUT = 16384;
constexpr double AT_64_BITS = 0.12;
constexpr double AT_53_BITS = 0.13;

double the_draw() {
    volatile float lo = LO;  // no constant folding at the compiler's precision
    volatile float hi = HI;
    return draw_from_output(OUTPUT, {lo, hi});
}

// Where the draw runs on the x87 unit, the build sets its control word.
#if NUBO_HARDWARE_EXTENDED && defined(__GNUC__)
std::uint16_t x87_control() {
    std::uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    return control;
}

void set_x87_control(std::uint16_t control) { asm volatile("fldcw %0" : : "m"(control)); }

// 53-bit significands (precision control 10), rounding toward zero, every
// exception masked.
constexpr std::uint16_t PRECISION_53_TOWARD_ZERO = 0x0E7F;
#endif

TEST(FloatEnvironment, SetUpRoundsToNearestWhateverTheStart) {
    for (const int start : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
        SCOPED_TRACE(start);
        ASSERT_EQ(std::fesetround(start), 0);
        setup_float_environment();
        EXPECT_EQ(std::fegetround(), FE_TONEAREST);
        EXPECT_FALSE(std::fetestexcept(FE_ALL_EXCEPT));
        EXPECT_NEAR(the_draw(), AT_64_BITS, 1e-12);
    }
}

#if NUBO_HARDWARE_EXTENDED && defined(__GNUC__)
// glibc's default environment already holds 0x037F, so the platform piece
// is also checked on its own: it must not lean on that default.
TEST(FloatEnvironment, SetUpWritesTheWholeX87ControlWord) {
    set_x87_control(PRECISION_53_TOWARD_ZERO);
    setup_float_environment();
    EXPECT_EQ(x87_control(), 0x037F);
    set_x87_control(PRECISION_53_TOWARD_ZERO);
    set_float_control();
    EXPECT_EQ(x87_control(), 0x037F);
}

TEST(FloatEnvironment, DrawsInSixtyFourBitsAfterStartingInFiftyThree) {
    set_x87_control(PRECISION_53_TOWARD_ZERO & ~0x0C00);  // 53 bits, to nearest
    // The case tells the precisions apart: started at 53 bits, the x87 unit
    // draws 0.13.
    EXPECT_NEAR(the_draw(), AT_53_BITS, 1e-12);
    set_x87_control(PRECISION_53_TOWARD_ZERO);
    setup_float_environment();
    EXPECT_NEAR(the_draw(), AT_64_BITS, 1e-12);
    EXPECT_EQ(the_draw(), std::ldexp(1.0, -56) + 0.12);
}
#endif

void draw_on_helper(void* context, int) { *static_cast<double*>(context) = the_draw(); }

// Helpers fill text tables with draws, so they draw as the thread that set
// up the environment does: a Windows thread starts at 53-bit x87 precision
// whatever its creator's, and would draw 0.13 here.
TEST(FloatEnvironment, HelperThreadsDrawAsTheSetUpThread) {
    setup_float_environment();
    double drawn = 0;
    ThreadGroup group;
    ASSERT_EQ(start_threads(group, 0, 1, draw_on_helper, &drawn), 1);
    join_threads(group);
    EXPECT_EQ(drawn, the_draw());
    EXPECT_NEAR(drawn, AT_64_BITS, 1e-12);
}

}  // namespace
}  // namespace nubo
