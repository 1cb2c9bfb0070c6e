// Windows: a file is read directly (a read of it never waits for long). A
// pipe or a console blocks in ReadFile with no way to time out or to be
// interrupted, so a thread of its own reads it ahead and hands the bytes
// over; the waiting side waits for those bytes or for the Ctrl+C event.
#include "console/fd_byte_source.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "console/signal_guard.h"

namespace lumbrak {

struct FdByteSource::Reader {
  ~Reader() {
    if (ready != nullptr) CloseHandle(ready);
  }
  std::mutex mu;
  std::string bytes;  // read and not yet taken
  bool end = false;   // ReadFile reported the end or an error
  HANDLE ready = nullptr;  // set while bytes or the end wait to be taken

  // The reading thread's loop; `r` is shared with the source, which may go
  // before the thread does.
  static void ReadAhead(HANDLE handle, std::shared_ptr<Reader> r);
};

namespace {
constexpr DWORD kBlock = 4096;
}  // namespace

int FdByteSource::Next(int timeout_ms) {
  if (pos_ < len_) return static_cast<unsigned char>(buf_[pos_++]);
  if (end_) return kEnd;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  if (handle == INVALID_HANDLE_VALUE) {
    end_ = true;
    return kEnd;
  }
  if (!reader_ && GetFileType(handle) == FILE_TYPE_DISK) {
    DWORD n = 0;
    if (!ReadFile(handle, buf_, sizeof buf_, &n, nullptr) || n == 0) {
      end_ = true;
      return kEnd;
    }
    len_ = static_cast<int>(n);
    pos_ = 1;
    return static_cast<unsigned char>(buf_[0]);
  }
  if (!reader_) {
    reader_ = std::make_shared<Reader>();
    reader_->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread(Reader::ReadAhead, handle, reader_).detach();
  }

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  signal_guard::SetWaiting(true);
  struct Unmark {
    ~Unmark() { signal_guard::SetWaiting(false); }
  } unmark;
  for (;;) {
    if (signal_guard::TakeInterrupt()) return kInterrupted;
    {
      std::lock_guard<std::mutex> lock(reader_->mu);
      if (!reader_->bytes.empty()) {
        const size_t n = std::min(reader_->bytes.size(), sizeof buf_);
        std::memcpy(buf_, reader_->bytes.data(), n);
        reader_->bytes.erase(0, n);
        if (reader_->bytes.empty() && !reader_->end) ResetEvent(reader_->ready);
        len_ = static_cast<int>(n);
        pos_ = 1;
        return static_cast<unsigned char>(buf_[0]);
      }
      if (reader_->end) {
        end_ = true;
        return kEnd;
      }
    }
    DWORD wait = INFINITE;
    if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - Clock::now())
                      .count();
      if (left < 0) return kTimeout;
      wait = static_cast<DWORD>(left);
    }
    HANDLE events[2] = {reader_->ready,
                        static_cast<HANDLE>(signal_guard::WakeEvent())};
    const DWORD count = events[1] != nullptr ? 2 : 1;
    const DWORD r = WaitForMultipleObjects(count, events, FALSE, wait);
    if (r == WAIT_TIMEOUT) return kTimeout;
    if (r == WAIT_FAILED) {
      end_ = true;
      return kEnd;
    }
  }
}

void FdByteSource::Reader::ReadAhead(HANDLE handle, std::shared_ptr<Reader> r) {
  char block[kBlock];
  for (;;) {
    DWORD n = 0;
    const bool ok = ReadFile(handle, block, kBlock, &n, nullptr);
    std::lock_guard<std::mutex> lock(r->mu);
    if (!ok || n == 0) {
      r->end = true;
      SetEvent(r->ready);
      return;
    }
    r->bytes.append(block, n);
    SetEvent(r->ready);
  }
}

}  // namespace lumbrak
