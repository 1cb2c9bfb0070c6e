// A file of the working folder read from its start through the file-system
// seam, as a ByteInput: a failing open or read ends the input and is kept
// for the owner to report.
#ifndef LUMBRAK_EXPORTS_FILE_INPUT_H_
#define LUMBRAK_EXPORTS_FILE_INPUT_H_

#include <cstddef>
#include <string>

#include "base/file_system.h"
#include "exports/export_form.h"

namespace lumbrak {

class FileInput final : public ByteInput {
 public:
  explicit FileInput(const std::string& path);
  ~FileInput() override;
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  size_t Read(char* buf, size_t n) override;
  // 0, or the error number of the open or the read that failed.
  int error() const { return error_; }

 private:
  FileSystem& fs_;
  FileHandle handle_ = kNoFile;
  int error_ = 0;
};

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_FILE_INPUT_H_
