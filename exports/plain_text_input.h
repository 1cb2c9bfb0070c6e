// A file read as plain text, whatever form of export it is: the bytes of a
// plain-text export (or of anything not recognised) as they are, those of
// a recognised form (tab-delimited, ...) converted as they are read. Only
// a small head of the file and one piece of converted text are held at a
// time.
#ifndef LUMBRAK_EXPORTS_PLAIN_TEXT_INPUT_H_
#define LUMBRAK_EXPORTS_PLAIN_TEXT_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "exports/export_form.h"

namespace lumbrak {

class PlainTextInput final : public ByteInput {
 public:
  // Reads the head of `file` at once to tell its form.
  explicit PlainTextInput(ByteInput& file);
  ~PlainTextInput() override;
  PlainTextInput(const PlainTextInput&) = delete;
  PlainTextInput& operator=(const PlainTextInput&) = delete;

  size_t Read(char* buf, size_t n) override;

  // The form converted; nullptr when the bytes pass as they are.
  const ExportForm* form() const { return form_; }
  // The file's first bytes (up to kHeadBytes).
  std::string_view head() const { return head_; }
  // Bytes of the file taken so far, for progress.
  uint64_t file_bytes() const { return file_bytes_; }
  // Empty unless the conversion stopped on a fault (see ExportConverter).
  const std::string& fault() const;
  // What the conversion could not carry (see ExportConverter).
  ConversionNotes notes() const;

 private:
  // The file from its first byte: the head again, then the rest.
  class FromStart;

  ByteInput& file_;
  std::string head_;
  size_t head_pos_ = 0;  // of the head, handed out (as it is) so far
  uint64_t file_bytes_ = 0;
  const ExportForm* form_ = nullptr;
  std::unique_ptr<FromStart> from_start_;
  std::unique_ptr<ExportConverter> converter_;
  std::string piece_;  // converted text not yet handed out
  size_t piece_pos_ = 0;
  bool ended_ = false;
};

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_PLAIN_TEXT_INPUT_H_
