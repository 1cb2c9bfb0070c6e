// Writing every byte of a buffer to a descriptor: standard output and
// error, the terminal, the transcript, files of the platform's own file
// system. A write that a signal interrupted (EINTR) is made again; any
// other failure ends the writing, and the caller decides what it means
// (a transcript nobody reads, a help text that cannot be printed).
// Async-signal-safe: write(2) alone, nothing allocated, so the terminal can
// be put back from a signal handler with it.
#ifndef LUMBRAK_BASE_WRITE_ALL_H_
#define LUMBRAK_BASE_WRITE_ALL_H_

#include <cstddef>
#include <string_view>

namespace lumbrak {

// 0 when all `len` bytes went out; otherwise the errno of the write that
// failed, or ENOSPC when a write took no byte without one. *written (when
// given) says how many bytes went out either way.
int WriteAll(int fd, const void* data, size_t len, size_t* written = nullptr);

inline int WriteAll(int fd, std::string_view bytes) {
  return WriteAll(fd, bytes.data(), bytes.size());
}

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_WRITE_ALL_H_
