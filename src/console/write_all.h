// Writing a whole block to a file descriptor: partial writes continue,
// EINTR is retried. Returns false when the system refused the rest (any
// other error, or a write that took nothing); what was taken stays written.
#pragma once

#include <cstddef>

namespace tarnwick {

bool write_all(int fd, const char* bytes, std::size_t count);

}  // namespace tarnwick
