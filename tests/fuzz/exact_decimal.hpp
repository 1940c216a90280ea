// The exact decimal value of a double, by big-integer arithmetic of our own,
// and its rounding half to even: the oracle of the formatters' digits,
// independent of the extended-precision scaling they use.
#pragma once

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nubo::fuzz {

// A natural number in base 2^32, least significant limb first, no leading
// zero limbs (zero is the empty vector).
using Limbs = std::vector<std::uint32_t>;

// n <- n * factor.
inline void multiply(Limbs& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : n) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
}

// n <- n / divisor; returns the remainder. Requires divisor > 0.
inline std::uint32_t divide(Limbs& n, std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = n.size(); i-- > 0;) {
        const std::uint64_t current = remainder << 32 | n[i];
        n[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    while (!n.empty() && n.back() == 0) n.pop_back();
    return static_cast<std::uint32_t>(remainder);
}

// Returns the decimal digits of n, "0" for zero, no leading zeros.
inline std::string decimal_digits(Limbs n) {
    constexpr std::uint32_t CHUNK = 1'000'000'000;  // nine digits at a time
    std::string reversed;
    while (!n.empty()) {
        std::uint32_t chunk = divide(n, CHUNK);
        for (int k = 0; k < 9; ++k, chunk /= 10) reversed += static_cast<char>('0' + chunk % 10);
    }
    while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
    if (reversed.empty()) reversed = "0";
    return {reversed.rbegin(), reversed.rend()};
}

// |value| = digits * 10^-scale exactly, with scale >= 0.
struct ExactDecimal {
    bool negative;
    std::string digits;  // no leading zeros; "0" for zero
    int scale;
};

// Returns the exact decimal value of mantissa * 2^exponent, signed by
// negative: m * 2^e is m * 2^e for e >= 0 and m * 5^-e / 10^-e for e < 0.
// Any binary fraction, such as the midpoint between two doubles.
inline ExactDecimal exact_decimal(bool negative, std::uint64_t mantissa, int exponent) {
    Limbs n;
    if (mantissa != 0) {
        n.push_back(static_cast<std::uint32_t>(mantissa));
        if ((mantissa >> 32) != 0) n.push_back(static_cast<std::uint32_t>(mantissa >> 32));
    }
    int scale = 0;
    if (exponent >= 0) {
        for (int left = exponent; left > 0; left -= 16) multiply(n, std::uint32_t{1} << (left < 16 ? left : 16));
    } else {
        scale = -exponent;
        for (int left = scale; left > 0; left -= 13) {  // 5^13 < 2^32
            std::uint32_t power = 1;
            for (int k = 0; k < (left < 13 ? left : 13); ++k) power *= 5;
            multiply(n, power);
        }
    }
    return {negative, decimal_digits(n), mantissa == 0 ? 0 : scale};
}

// Returns the exact decimal value of a finite double.
inline ExactDecimal exact_decimal(double value) {
    assert(std::isfinite(value));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>(bits >> 52 & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;  // subnormals and zero
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    return exact_decimal((bits >> 63) != 0, mantissa, exponent);
}

// Where the fraction 0.tail lies against one half: -1 below, 0 on it, +1 above.
inline int compare_with_half(std::string_view tail) {
    if (tail.empty() || tail[0] < '5') return -1;
    if (tail[0] > '5') return 1;
    return tail.find_first_not_of('0', 1) == std::string_view::npos ? 0 : 1;
}

// Returns the decimal digits of n + 1.
inline std::string increment(std::string n) {
    std::size_t i = n.size();
    while (i > 0 && n[i - 1] == '9') n[--i] = '0';
    if (i == 0) return "1" + n;
    ++n[i - 1];
    return n;
}

// Returns head rounded half to even by the fraction 0.tail.
inline std::string round_half_even(std::string head, std::string_view tail) {
    const int against_half = compare_with_half(tail);
    const bool odd = ((head.back() - '0') & 1) != 0;
    return against_half > 0 || (against_half == 0 && odd) ? increment(std::move(head)) : head;
}

// Returns the digits, without leading zeros, of |x| * 10^places rounded half
// to even to an integer. Requires places >= 0.
inline std::string rounded_at_places(const ExactDecimal& x, int places) {
    if (x.digits == "0") return "0";
    if (places >= x.scale) return x.digits + std::string(static_cast<std::size_t>(places - x.scale), '0');
    const auto dropped = static_cast<std::size_t>(x.scale - places);
    // Leading zeros make the digits at least as long as the dropped part.
    const std::string padded = x.digits.size() > dropped ? x.digits : std::string(dropped - x.digits.size() + 1, '0') + x.digits;
    const std::string_view whole = padded;
    std::string rounded = round_half_even(std::string(whole.substr(0, whole.size() - dropped)), whole.substr(whole.size() - dropped));
    const std::size_t first = rounded.find_first_not_of('0');
    return first == std::string::npos ? "0" : rounded.substr(first);
}

// The leading count digits of a nonzero |x|: the value is close to
// digits * 10^(exponent - count + 1), exponent that of the first digit.
struct SignificantDigits {
    std::string truncated;  // exactly count digits, the first nonzero
    std::string tail;       // every digit after them, possibly empty
    int exponent;
};

// Returns the decimal exponent of the leading digit of |x|: floor(log10 |x|).
// Requires x nonzero.
inline int leading_place(const ExactDecimal& x) { return static_cast<int>(x.digits.size()) - 1 - x.scale; }

// Returns the count leading digits of |x|. Requires x nonzero, count >= 1.
inline SignificantDigits significant_digits(const ExactDecimal& x, std::size_t count) {
    assert(x.digits != "0" && count >= 1);
    const int exponent = leading_place(x);
    if (x.digits.size() <= count) return {x.digits + std::string(count - x.digits.size(), '0'), "", exponent};
    return {x.digits.substr(0, count), x.digits.substr(count), exponent};
}

// Returns the count digits of s moved up by one unit in the last place, and
// their exponent: a carry out of the first digit shifts them by one place.
inline SignificantDigits one_unit_up(const SignificantDigits& s) {
    std::string up = increment(s.truncated);
    if (up.size() == s.truncated.size()) return {up, "", s.exponent};
    up.pop_back();
    return {up, "", s.exponent + 1};
}

// Returns s rounded half to even to its count digits.
inline SignificantDigits rounded(const SignificantDigits& s) {
    const int against_half = compare_with_half(s.tail);
    const bool odd = ((s.truncated.back() - '0') & 1) != 0;
    if (against_half > 0 || (against_half == 0 && odd)) return one_unit_up(s);
    return {s.truncated, "", s.exponent};
}

// Returns the decimal text, signed like x, of the midpoint between the two
// multiples of 10^last_place around |x|: a tie for rounding at that place.
// The double nearest to it lies within a part in 10^16 of it, often much
// closer, which is where scaling errors show.
inline std::string tie_near(const ExactDecimal& x, int last_place) {
    std::string kept;
    const int dropped = x.scale + last_place;  // digits of x below 10^last_place
    if (x.digits == "0") {
        kept = "0";
    } else if (dropped <= 0) {
        kept = x.digits + std::string(static_cast<std::size_t>(-dropped), '0');
    } else if (static_cast<std::size_t>(dropped) >= x.digits.size()) {
        kept = "0";
    } else {
        kept = x.digits.substr(0, x.digits.size() - static_cast<std::size_t>(dropped));
    }
    return (x.negative ? "-" : "") + kept + "5e" + std::to_string(last_place - 1);
}

}  // namespace nubo::fuzz
