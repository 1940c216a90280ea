// WriteFile on the descriptor's own handle: the C runtime's write would
// apply its text mode, and its count, like WriteFile's, is 32 bits wide.
#include "platform/write.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <io.h>
#include <windows.h>

namespace nubo {
namespace {

// Each WriteFile call takes at most 1 GiB, well below its 32-bit count's
// 4 GiB, so a larger block goes out in several calls.
constexpr std::size_t MAX_WRITE_CALL = std::size_t{1} << 30;

constexpr std::string_view BROKEN_PIPE = "Broken pipe";
constexpr std::string_view DISK_FULL = "No space left on device";

// Writes "Windows error N" at out, which has room up to end
// (MAX_WRITE_ERROR_REASON bytes, far more than its 24), and returns its end.
char* write_error_number(DWORD error, char* out, char* end) {
    constexpr std::string_view head = "Windows error ";
    out = std::copy(head.begin(), head.end(), out);
    return std::to_chars(out, end, static_cast<std::uint32_t>(error)).ptr;
}

}  // namespace

int write_all(int fd, const char* data, std::size_t size) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    // -2: a standard stream of a process started without one.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || handle == reinterpret_cast<HANDLE>(-2))
        return ERROR_INVALID_HANDLE;
    while (size > 0) {
        const auto call = static_cast<DWORD>(std::min(size, MAX_WRITE_CALL));
        DWORD written = 0;
        if (!::WriteFile(handle, data, call, &written, nullptr)) {
            const DWORD error = ::GetLastError();
            return error != ERROR_SUCCESS ? static_cast<int>(error) : ERROR_WRITE_FAULT;
        }
        // A pipe in the old non-blocking mode takes nothing while it is
        // full: give its reader a moment rather than spin.
        if (written == 0) ::Sleep(1);
        data += written;
        size -= written;
    }
    return 0;
}

std::string_view write_error_reason(int error, std::span<char> room) {
    const auto code = static_cast<DWORD>(error);
    switch (code) {
        // The reader has gone: the pipe is being closed, has been, or was
        // never connected (wine reports this one).
        case ERROR_NO_DATA:
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED: return BROKEN_PIPE;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return DISK_FULL;
        default: break;
    }
    // The system's own text, in English where the system has it, then the
    // number, which finds the text in any language.
    char* const begin = room.data();
    char* const end = begin + room.size();
    constexpr std::size_t number_room = 40;  // " (Windows error 4294967295)"
    char* p = begin;
    if (room.size() > number_room) {
        const DWORD length = ::FormatMessageA(
            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, code,
            MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), begin, static_cast<DWORD>(room.size() - number_room),
            nullptr);
        p = begin + length;
        // The texts end in a full stop and white space, which the report
        // line has no place for.
        while (p > begin && (p[-1] == ' ' || p[-1] == '\r' || p[-1] == '\n' || p[-1] == '.')) --p;
    }
    if (p == begin) return {begin, static_cast<std::size_t>(write_error_number(code, begin, end) - begin)};
    p = std::copy_n(" (", 2, p);
    p = write_error_number(code, p, end);
    *p++ = ')';
    return {begin, static_cast<std::size_t>(p - begin)};
}

}  // namespace nubo
