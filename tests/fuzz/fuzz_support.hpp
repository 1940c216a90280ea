// What every fuzz target shares: turning fuzz bytes into the argument the
// function under test receives, and reporting a failed check so that
// libFuzzer keeps the input.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace nubo::fuzz {

// Returns the bytes of data up to the first NUL: an entry of the argument
// vector is a C string, so that is all of it the program can ever see.
inline std::string argument_text(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const void* nul = std::memchr(data, 0, size);
    const std::size_t length = nul == nullptr ? size : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data);
    return {reinterpret_cast<const char*>(data), length};
}

// Returns the double the fuzz bytes stand for. Up to eight bytes are its bit
// pattern, least significant byte first on every machine (so that the corpus
// means the same values everywhere), missing high bytes zero: every
// pattern, infinities, NaNs, subnormals and -0 included, is reachable. Longer
// inputs are decimal text for std::from_chars (the bit pattern of the first
// eight bytes where it finds no number in range): mutating such texts near a
// decimal tie such as "1.0485765e-30" yields the doubles nearest to ties,
// where scaling errors show.
inline double double_from_bytes(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t BIT_PATTERN_SIZE = sizeof(double);
    double value = 0.0;
    if (size > BIT_PATTERN_SIZE) {
        const char* first = reinterpret_cast<const char*>(data);
        const std::from_chars_result result = std::from_chars(first, first + size, value);
        if (result.ec == std::errc()) return value;
    }
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < size && i < BIT_PATTERN_SIZE; ++i) bits |= std::uint64_t{data[i]} << (8 * i);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads all of text as a double in range into *out; returns whether it could.
inline bool read_double(std::string_view text, double* out) {
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), *out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns value in decimal, to 17 digits, and in hexadecimal, exactly.
inline std::string describe(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", value, value);
    return text;
}

// Returns text in double quotes, printable ASCII as it is and every other
// byte as \xHH, cut after 200 bytes with the full length stated.
inline std::string quoted(std::string_view text) {
    constexpr std::size_t SHOWN = 200;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < SHOWN; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    out += '"';
    if (text.size() > SHOWN) out += " (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// Prints the failed check and aborts: libFuzzer reports the abort as a crash
// and writes the input to a crash-* file.
[[noreturn]] inline void fail(const std::string& message) {
    std::fprintf(stderr, "\nnubo fuzz check failed: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace nubo::fuzz
