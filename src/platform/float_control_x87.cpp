// The x87 control word, written whole: glibc's default environment happens
// to hold it already, other systems' do not.
#include "platform/float_control.hpp"

#include <cfenv>
#include <cstdint>

#include "platform/processor.hpp"

#if !NUBO_PROCESSOR_X86
#error "the x87 control word exists only on x86"
#endif

namespace nubo {
namespace {

// Control word 0x037F: bits 0-5 mask the six exceptions, bit 6 is reserved
// and reads 1, bits 8-9 = 11 select 64-bit significands and bits 10-11 = 00
// round to nearest.
constexpr std::uint16_t EXCEPTIONS_MASKED = 0x003F;
constexpr std::uint16_t RESERVED_BIT = 0x0040;
constexpr std::uint16_t PRECISION_64_BITS = 0x0300;
constexpr std::uint16_t ROUND_TO_NEAREST = 0x0000;
constexpr std::uint16_t X87_CONTROL = EXCEPTIONS_MASKED | RESERVED_BIT | PRECISION_64_BITS | ROUND_TO_NEAREST;
static_assert(X87_CONTROL == 0x037F);

}  // namespace

void set_float_control() {
    const std::uint16_t control = X87_CONTROL;
    asm volatile("fldcw %0" : : "m"(control));
    // float and double go through SSE on x86-64 (and may on i386): its
    // rounding is set too, with fesetround, which on x86 sets both units.
    std::fesetround(FE_TONEAREST);
}

}  // namespace nubo
