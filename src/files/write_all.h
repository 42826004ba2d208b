// Writes a whole buffer to a file descriptor, resuming after interruptions
// and short writes, so callers only see success or the reason in errno.
#pragma once

#include <cstddef>

namespace kalvaro {

// True when every byte was written; false with errno set otherwise.
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace kalvaro
