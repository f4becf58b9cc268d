// How a failed system call becomes a fatal error number. Pure rules: the
// caller makes the call, keeps its errno and says what it was doing.
#pragma once

namespace tarnwick {

// The file operation during which a call failed. Writing covers everything
// that puts the output on disk: writes, cutting, flushing and closing.
enum class FileOp { kOpen, kCreate, kRead, kWrite };

// The fatal error number for errno_value during op. directory_missing tells,
// for an open or create, that a directory on the way to the file is not
// there (the caller checks that after an ENOENT); it turns the failure into
// "Path not found".
int error_number_for(int errno_value, FileOp op, bool directory_missing = false);

}  // namespace tarnwick
