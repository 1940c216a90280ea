#include "front/read_number.hpp"

#include <bit>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "arith/float_error.hpp"

namespace nubo {
namespace {

// The white space that leads a number: space, \t, \n, \v, \f, \r.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(char c) { return static_cast<unsigned>(c - '0') < 10; }

std::size_t skip_space(std::string_view text, std::size_t i) {
    while (i < text.size() && is_space(text[i])) ++i;
    return i;
}

// Returns the index after the digits that start at i.
std::size_t skip_digits(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(text[i])) ++i;
    return i;
}

bool is_sign(char c) { return c == '+' || c == '-'; }

// Returns the count characters of text from start on; requires start +
// count <= text.size(). string_view::substr checks its start with a throw,
// and that throw alone links the runtime's exception texts, and the strings
// they are made of, into nubo.
std::string_view piece(std::string_view text, std::size_t start, std::size_t count) {
    assert(start <= text.size() && count <= text.size() - start);
    return {text.data() + start, count};
}

// Returns text from i on; requires i <= text.size().
std::string_view rest_of(std::string_view text, std::size_t i) { return piece(text, i, text.size() - i); }

// Every float whose magnitude is below this double rounds to a finite float:
// it is FLT_MAX plus half its ulp, where round-half-even goes to infinity.
constexpr double FLOAT_OVERFLOW_THRESHOLD = 0x1.ffffffp127;

// The exponent saturates here rather than wrap. The bound is far beyond any
// count of leading zeros an argument can hold (Linux caps one at 128 KiB), so
// the saturated sum below still has the sign of the true magnitude.
constexpr std::int64_t EXPONENT_LIMIT = 1'000'000'000'000'000;

// What the scan of a decimal real found: the text std::from_chars will
// convert and the rough decimal magnitude that decides, when the conversion
// is out of range, whether it overflowed or underflowed.
struct DecimalText {
    std::string_view digits;    // mantissa and exponent, without a sign
    std::string_view mantissa;  // its digits and point alone
    std::int64_t exponent;      // the exponent's value, saturated
    bool negative;
    // Position of the leading nonzero digit relative to the point, plus the
    // exponent: positive for magnitudes of at least 1.
    std::int64_t magnitude;
    bool has_mantissa;
};

// Scans the decimal real that starts at i (the sign already consumed).
DecimalText scan_decimal(std::string_view text, std::size_t i, bool negative) {
    const std::size_t start = i;
    const std::size_t integer_end = skip_digits(text, i);
    std::size_t end = integer_end;
    std::size_t fraction_end = integer_end;
    if (end < text.size() && text[end] == '.') {
        fraction_end = skip_digits(text, end + 1);
        end = fraction_end;
    }
    const bool has_fraction_digits = fraction_end > integer_end + 1;
    DecimalText scanned{{}, piece(text, start, end - start), 0, negative, 0, integer_end > start || has_fraction_digits};
    if (!scanned.has_mantissa) return scanned;

    // The exponent belongs to the number only when a digit follows "e" and
    // its optional sign; "1e" and "1e+" read as 1.
    std::int64_t exponent = 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t j = end + 1;
        bool exponent_negative = false;
        if (j < text.size() && is_sign(text[j])) exponent_negative = text[j++] == '-';
        if (j < text.size() && is_digit(text[j])) {
            for (; j < text.size() && is_digit(text[j]); ++j) {
                if (exponent < EXPONENT_LIMIT) exponent = exponent * 10 + (text[j] - '0');
            }
            if (exponent_negative) exponent = -exponent;
            end = j;
        }
    }

    // The leading nonzero digit fixes the magnitude; all zeros leave it
    // irrelevant, since zero is never out of range.
    std::int64_t position = static_cast<std::int64_t>(integer_end - start);
    for (std::size_t k = start; k < fraction_end; ++k) {
        if (text[k] == '.') continue;
        if (text[k] != '0') break;
        --position;
    }
    scanned.digits = piece(text, start, end - start);
    scanned.exponent = exponent;
    scanned.magnitude = position + exponent;
    return scanned;
}

// ---- The exact check of from_chars's double ----
//
// A natural number of up to NATURAL_LIMBS 32-bit limbs, least significant
// first. An operation whose result would not fit sets too_large instead.
constexpr int NATURAL_LIMBS = 40;

struct Natural {
    std::uint32_t limbs[NATURAL_LIMBS];
    int size;
    bool too_large;
};

Natural natural_from(std::uint64_t value) {
    Natural n{};
    for (; value != 0; value >>= 32) n.limbs[n.size++] = static_cast<std::uint32_t>(value);
    return n;
}

// n <- n * factor + addend.
void multiply_add(Natural& n, std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (int i = 0; i < n.size; ++i) {
        const std::uint64_t product = std::uint64_t{n.limbs[i]} * factor + carry;
        n.limbs[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry == 0) return;
    if (n.size == NATURAL_LIMBS) {
        n.too_large = true;
        return;
    }
    n.limbs[n.size++] = static_cast<std::uint32_t>(carry);
}

// The powers of ten that fit a limb, 10^0 to 10^9.
constexpr std::uint32_t LIMB_POWERS_OF_TEN[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
};
constexpr int LIMB_DECIMALS = 9;

// n <- n * 10^power; requires power >= 0.
void multiply_by_power_of_ten(Natural& n, std::int64_t power) {
    for (; power >= LIMB_DECIMALS; power -= LIMB_DECIMALS) {
        multiply_add(n, LIMB_POWERS_OF_TEN[LIMB_DECIMALS], 0);
        if (n.too_large) return;
    }
    multiply_add(n, LIMB_POWERS_OF_TEN[power], 0);
}

// n <- n * 2^bits; requires bits >= 0.
void shift_left(Natural& n, int bits) {
    if (n.size == 0) return;
    const int words = bits / 32;
    const int rest = bits % 32;
    const std::uint32_t spill = rest == 0 ? 0 : n.limbs[n.size - 1] >> (32 - rest);
    const int size = n.size + words + (spill != 0 ? 1 : 0);
    if (size > NATURAL_LIMBS) {
        n.too_large = true;
        return;
    }
    if (spill != 0) n.limbs[size - 1] = spill;
    for (int i = n.size - 1; i >= 0; --i) {
        const std::uint32_t below = rest == 0 || i == 0 ? 0 : n.limbs[i - 1] >> (32 - rest);
        n.limbs[i + words] = n.limbs[i] << rest | below;
    }
    for (int i = 0; i < words; ++i) n.limbs[i] = 0;
    n.size = size;
}

// Returns -1, 0 or +1 as a is below, equal to or above b.
int compare(const Natural& a, const Natural& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (int i = a.size - 1; i >= 0; --i) {
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    }
    return 0;
}

// The decimal that a text's mantissa and exponent hold: (digits + sticky * a
// trace) * 10^exponent, where digits keeps the leading significant digits.
struct SignificantDecimal {
    Natural digits;
    bool sticky;  // a nonzero digit was left out
    std::int64_t exponent;
};

// Significant digits kept; those beyond only say whether they are all zero.
// That is exact for any double from CHECKED_LOW to CHECKED_HIGH: the
// midpoint above m * 2^e, (2m + 1) * 2^(e - 1), has at most 17 + 0.7 * (1 - e)
// significant digits, 166 for the smallest such e, -212, so a decimal whose
// first 200 digits equal its own and which goes on with a nonzero digit
// lies above it, and one whose first 200 differ lies on the same side as
// they do.
constexpr int KEPT_DIGITS = 200;

SignificantDecimal significant_decimal(const DecimalText& scanned) {
    SignificantDecimal x{{}, false, 0};
    std::int64_t fraction_digits = 0;
    std::int64_t dropped = 0;
    int kept = 0;
    bool after_point = false;
    std::uint32_t chunk = 0;
    int chunk_digits = 0;
    for (const char c : scanned.mantissa) {
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (after_point) ++fraction_digits;
        const auto digit = static_cast<std::uint32_t>(c - '0');
        if (kept == 0 && digit == 0) continue;  // a leading zero
        if (kept == KEPT_DIGITS) {
            ++dropped;
            x.sticky = x.sticky || digit != 0;
            continue;
        }
        ++kept;
        chunk = chunk * 10 + digit;
        if (++chunk_digits == LIMB_DECIMALS) {
            multiply_add(x.digits, LIMB_POWERS_OF_TEN[LIMB_DECIMALS], chunk);
            chunk = 0;
            chunk_digits = 0;
        }
    }
    multiply_add(x.digits, LIMB_POWERS_OF_TEN[chunk_digits], chunk);
    // The scan saturates the exponent far inside int64_t, and a text holds
    // far fewer than 2^62 digits.
    x.exponent = scanned.exponent - fraction_digits + dropped;
    return x;
}

constexpr int DOUBLE_FRACTION_BITS = 52;
constexpr std::uint64_t DOUBLE_FRACTION_MASK = (std::uint64_t{1} << DOUBLE_FRACTION_BITS) - 1;
constexpr int DOUBLE_UNIT_BIAS = 1075;  // a normal double is m * 2^(field - 1075)

// What against_midpoint_above returns when a number would not fit: the
// bounds on the digits and the range checked leave room to spare, so this is
// only a guard, and the double stays as it is.
constexpr int UNKNOWN_SIDE = 2;

// Returns -1, 0 or +1 as x lies below, at or above the midpoint between the
// positive normal double with these bits and the next one up, or
// UNKNOWN_SIDE.
int against_midpoint_above(const SignificantDecimal& x, std::uint64_t bits) {
    const std::uint64_t m = (bits & DOUBLE_FRACTION_MASK) | (DOUBLE_FRACTION_MASK + 1);
    const int e = static_cast<int>(bits >> DOUBLE_FRACTION_BITS) - DOUBLE_UNIT_BIAS;
    // digits * 10^exponent against (2m + 1) * 2^(e - 1), each power on the
    // side where it is a whole number.
    Natural left = x.digits;
    Natural right = natural_from(2 * m + 1);
    if (x.exponent >= 0) {
        multiply_by_power_of_ten(left, x.exponent);
    } else {
        multiply_by_power_of_ten(right, -x.exponent);
    }
    if (e >= 1) {
        shift_left(right, e - 1);
    } else {
        shift_left(left, 1 - e);
    }
    if (left.too_large || right.too_large) return UNKNOWN_SIDE;
    const int order = compare(left, right);
    return order == 0 && x.sticky ? 1 : order;
}

// from_chars's doubles are checked between these magnitudes: below, and
// beyond, a double and its neighbours round to the same float (zero, or
// beyond the overflow threshold). Every double between them is normal.
constexpr double CHECKED_LOW = 0x1p-160;
constexpr double CHECKED_HIGH = 0x1p129;

// Returns the double nearest to x, ties to even, from a candidate within a
// unit or two of it; requires CHECKED_LOW <= candidate <= CHECKED_HIGH.
double nearest_double(const SignificantDecimal& x, double candidate) {
    auto bits = std::bit_cast<std::uint64_t>(candidate);
    for (int step = 0; step < 4; ++step) {
        // Past the midpoint above, or on it with bits odd: the next one up.
        const int above = against_midpoint_above(x, bits);
        if (above == UNKNOWN_SIDE) break;
        if (above > 0 || (above == 0 && (bits & 1) != 0)) {
            ++bits;
            continue;
        }
        const int below = against_midpoint_above(x, bits - 1);
        if (below == UNKNOWN_SIDE) break;
        if (below < 0 || (below == 0 && (bits & 1) != 0)) {
            --bits;
            continue;
        }
        break;
    }
    return std::bit_cast<double>(bits);
}

// Converts scanned digits to double, correctly rounded, with the range rules:
// too large gives the largest double, too small gives zero, both signed.
double to_double(const DecimalText& scanned) {
    double value = 0.0;
    const char* first = scanned.digits.data();
    const char* last = first + scanned.digits.size();
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        value = scanned.magnitude > 0 ? std::numeric_limits<double>::max() : 0.0;
    } else if (value >= CHECKED_LOW && value <= CHECKED_HIGH) {
        // from_chars is exact in integers but for its quick path, m * 10^k
        // for m <= 2^53 and k <= 22: one double product (or quotient) of two
        // exact doubles. Where double arithmetic runs in more precision
        // (i686's x87 unit at the draw's 64 bits) that rounds twice, and
        // 2.364923058712889e21 becomes the double below the nearest one.
        value = nearest_double(significant_decimal(scanned), value);
    }
    return scanned.negative ? -value : value;
}

// Returns whether the scanned magnitude rounds beyond the largest float.
bool overflows_float(const DecimalText& scanned) {
    const double value = to_double(scanned);
    return value >= FLOAT_OVERFLOW_THRESHOLD || value <= -FLOAT_OVERFLOW_THRESHOLD;
}

}  // namespace

std::int64_t read_count(std::string_view text) {
    std::size_t i = skip_space(text, 0);
    bool negative = false;
    if (i < text.size() && is_sign(text[i])) negative = text[i++] == '-';
    // Accumulate the magnitude as a negative number, whose range is one
    // larger, so that INT64_MIN itself reads back exactly.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        const int digit = text[i] - '0';
        if (value < (lowest + digit) / 10) {
            value = lowest;
        } else {
            value = value * 10 - digit;
        }
    }
    if (negative) return value;
    return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

float read_bound(std::string_view text) {
    std::size_t i = skip_space(text, 0);
    bool negative = false;
    const bool signed_text = i < text.size() && is_sign(text[i]);
    if (signed_text) negative = text[i++] == '-';

    const std::string_view rest = rest_of(text, i);
    if (signed_text && rest.starts_with("INF")) {
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (signed_text && rest.starts_with("NAN")) return std::numeric_limits<float>::quiet_NaN();

    const DecimalText scanned = scan_decimal(text, i, negative);
    if (!scanned.has_mantissa) return 0.0f;
    const double value = to_double(scanned);
    if (value >= FLOAT_OVERFLOW_THRESHOLD || value <= -FLOAT_OVERFLOW_THRESHOLD) {
        fatal_float_error(FloatErrorKind::overflow);
    }
    return static_cast<float>(value);
}

// The scans below retrace the two readers' steps only to find where each
// stops; the values are the readers' own.

CountReading read_count_text(std::string_view text) {
    std::size_t i = skip_space(text, 0);
    if (i < text.size() && is_sign(text[i])) ++i;
    const std::size_t end = skip_digits(text, i);
    return {read_count(text), end > i ? end : 0};
}

BoundReading read_bound_text(std::string_view text) {
    std::size_t i = skip_space(text, 0);
    const bool signed_text = i < text.size() && is_sign(text[i]);
    const bool negative = signed_text && text[i] == '-';
    if (signed_text) ++i;
    const std::string_view rest = rest_of(text, i);
    if (signed_text && (rest.starts_with("INF") || rest.starts_with("NAN"))) {
        return {read_bound(text), i + 3, false};
    }
    const DecimalText scanned = scan_decimal(text, i, negative);
    if (!scanned.has_mantissa) return {0.0f, 0, false};
    const std::size_t end = i + scanned.digits.size();
    if (overflows_float(scanned)) return {0.0f, end, true};
    return {read_bound(text), end, false};
}

}  // namespace nubo
