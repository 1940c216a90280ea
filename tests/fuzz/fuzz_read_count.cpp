// read_count against a reading of our own: white space (space, \t, \n, \v,
// \f, \r), one optional sign, decimal digits up to the first other byte, no
// digits giving 0, and a magnitude beyond int64_t saturating at its largest
// value or, after "-", its smallest.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "front/read_number.hpp"
#include "fuzz_support.hpp"

namespace nubo::fuzz {
namespace {

constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";

std::int64_t expected_count(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && WHITE_SPACE.find(text[i]) != std::string_view::npos) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The digits' value in 64 unsigned bits, flagged once it goes beyond them:
    // anything that large saturates either way.
    std::uint64_t magnitude = 0;
    bool beyond_64_bits = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) beyond_64_bits = true;
        if (!beyond_64_bits) magnitude = magnitude * 10 + digit;
    }
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    if (!negative) return beyond_64_bits || magnitude > largest ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
    if (beyond_64_bits || magnitude > largest) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

}  // namespace
}  // namespace nubo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = nubo::fuzz::argument_text(data, size);
    const std::int64_t expected = nubo::fuzz::expected_count(text);
    const std::int64_t got = nubo::read_count(text.c_str());
    if (got != expected) {
        nubo::fuzz::fail("read_count(" + nubo::fuzz::quoted(text) + ") gave " + std::to_string(got) + " instead of " + std::to_string(expected));
    }
    return 0;
}
