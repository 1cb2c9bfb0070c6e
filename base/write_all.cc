/*
 * Loops over write(2), each call starting at the first byte not yet taken, until the buffer is
 * out, a write fails or one takes nothing.
 */
#include "base/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace lumbrak {

int WriteAll(int fd, const void* data, size_t len, size_t* written) {
  const auto* p = static_cast<const char*>(data);
  size_t done = 0;
  int error = 0;
  while (done < len) {
    const auto n = write(fd, p + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) {
      error = ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (written != nullptr) *written = done;
  return error;
}

}  // namespace lumbrak
