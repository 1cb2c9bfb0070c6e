// The bytes of a file descriptor (standard input) as a ByteSource for the
// key decoder. The POSIX side polls the descriptor; the Windows side reads
// a pipe or console on a thread of its own so that a wait can time out and
// Ctrl+C can interrupt it.
#ifndef LUMBRAK_CONSOLE_FD_BYTE_SOURCE_H_
#define LUMBRAK_CONSOLE_FD_BYTE_SOURCE_H_

#include <memory>

#include "console/key_decoder.h"

namespace lumbrak {

// The bytes of a file descriptor (standard input), read in blocks. While it
// waits it counts as waiting for a key (signal_guard), so SIGINT gives
// kInterrupted; `on_wake` runs when a signal woke the wait for another
// reason (the process was continued after a stop).
class FdByteSource : public ByteSource {
 public:
  explicit FdByteSource(int fd, void (*on_wake)(void*) = nullptr,
                        void* wake_arg = nullptr)
      : fd_(fd), on_wake_(on_wake), wake_arg_(wake_arg) {}
  int Next(int timeout_ms) override;

 private:
#ifdef _WIN32
  // What the reading thread has delivered (defined in the Windows source).
  struct Reader;
  std::shared_ptr<Reader> reader_;
#endif
  int fd_;
  void (*on_wake_)(void*);
  void* wake_arg_;
  bool end_ = false;
  char buf_[4096];
  int len_ = 0;
  int pos_ = 0;
};

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_FD_BYTE_SOURCE_H_
