#include "exports/file_input.h"

namespace lumbrak {

FileInput::FileInput(const std::string& path) : fs_(CurrentFileSystem()) {
  error_ = fs_.Open(path, OpenMode::kRead, Locking::kNone, &handle_);
  if (error_ != 0) handle_ = kNoFile;
}

FileInput::~FileInput() {
  // Read only: nothing can have been lost.
  if (handle_ != kNoFile) fs_.Close(handle_);
}

size_t FileInput::Read(char* buf, size_t n) {
  if (handle_ == kNoFile || error_ != 0) return 0;
  size_t got = 0;
  error_ = fs_.Read(handle_, buf, n, &got);
  return error_ == 0 ? got : 0;
}

}  // namespace lumbrak
