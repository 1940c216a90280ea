// Where the tests that write through the platform send their bytes: a file
// they read back, and outputs that fail, on each system.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace nubo {

// Returns a file name for name that no other test, and on POSIX systems no
// other process, uses at the same time. A death test's child on Windows is
// started afresh and runs the test again, so there the name comes from the
// test alone and the child opens the parent's file.
inline std::string test_file_name(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Appended piece by piece: g++ 12 warns (-Wrestrict) of a false overlap
    // in a chain of operator+ here.
    std::string file = "nubo-test-";
    if (test != nullptr) {
        file.append(test->test_suite_name()).append(".").append(test->name()).append("-");
    }
    file.append(name);
#if !defined(_WIN32)
    file.append("-").append(std::to_string(::getpid()));
#endif
    return file;
}

// A file of the temporary folder, emptied when opened, that a test writes
// through fd() and reads back with contents(). A death test's child writes
// into the parent's file: by the inherited descriptor where the child is
// forked, by opening the same name where it is started afresh (Windows).
class ReadBackFile {
public:
    explicit ReadBackFile(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / test_file_name(name)),
          file_(std::fopen(path_.string().c_str(), "w+b")) {
        EXPECT_NE(file_, nullptr) << path_;
    }
    ~ReadBackFile() {
        if (file_ != nullptr) std::fclose(file_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ReadBackFile(const ReadBackFile&) = delete;
    ReadBackFile& operator=(const ReadBackFile&) = delete;

    int fd() const { return file_ == nullptr ? -1 : fileno(file_); }

    // Returns every byte written to the file so far, by any process.
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
    std::FILE* file_;
};

// The two descriptors of a new pipe, [0] the read end; binary on Windows.
inline bool open_pipe(int fds[2]) {
#if defined(_WIN32)
    return ::_pipe(fds, 64 * 1024, _O_BINARY) == 0;
#else
    return ::pipe(fds) == 0;
#endif
}

inline void close_fd(int fd) {
#if defined(_WIN32)
    ::_close(fd);
#else
    ::close(fd);
#endif
}

// What write_all returns for a descriptor that is not open, and for one
// open only for reading.
#if defined(_WIN32)
inline constexpr int CLOSED_FD_ERROR = ERROR_INVALID_HANDLE;
inline constexpr int READ_ONLY_FD_ERROR = ERROR_ACCESS_DENIED;
#else
inline constexpr int CLOSED_FD_ERROR = EBADF;
inline constexpr int READ_ONLY_FD_ERROR = EBADF;
#endif

// A descriptor on which every write fails, and the reason the failure gives:
// a full device where the system has one (Linux's /dev/full), else a pipe
// whose reader has gone. Returns -1 when neither can be had.
struct FailingOutput {
    int fd = -1;
    const char* reason = "";
};

inline FailingOutput open_failing_output() {
#if defined(__linux__)
    return {::open("/dev/full", O_WRONLY), "No space left on device"};
#else
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);  // the write fails rather than end the test
#endif
    int fds[2];
    if (!open_pipe(fds)) return {};
    close_fd(fds[0]);
    return {fds[1], "Broken pipe"};
#endif
}

}  // namespace nubo
