// A fatal run-time error: the failing step throws FatalError with the error
// number, and the main sequence catches it and ends the run with the report.
// Part of the header-only base library (tarnwick_base) that the console, the
// filter and the run link, so that each can raise one. It also holds the
// length limit of an event line, past which reading a line is fatal error 5.
#pragma once

#include <cstddef>

namespace tarnwick {

// The longest event line, in bytes.
inline constexpr std::size_t kMaxEventLine = 32766;

struct FatalError {
  int number;  // 1 to 255
};

[[noreturn]] inline void fatal_error(int number) { throw FatalError{number}; }

// Error numbers the program raises.
namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceFault = 25;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

}  // namespace tarnwick
