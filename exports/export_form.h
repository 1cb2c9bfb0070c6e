// The forms of export that lumbrak reads besides Web of Science Plain Text,
// each read as the plain text of the same records: how a file is
// recognised by its first bytes, and the converter that streams it into
// plain-text lines, one record at a time, for the import (data.txt) and for
// the join of the exports named on the command line. A reader for another
// form implements ExportConverter and adds one entry to the table of
// forms (export_form.cc).
#ifndef LUMBRAK_EXPORTS_EXPORT_FORM_H_
#define LUMBRAK_EXPORTS_EXPORT_FORM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lumbrak {

// Bytes read from the start of a file, in order.
class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // Up to `n` bytes into `buf`; 0 only at the end of the input. A failing
  // read is the implementation's to report (it either retries, stops the
  // run, or ends the input and keeps the failure for its owner).
  virtual size_t Read(char* buf, size_t n) = 0;
};

// Bytes held in memory: tests, fuzzers, benchmarks.
class BytesInput final : public ByteInput {
 public:
  explicit BytesInput(std::string_view bytes) : bytes_(bytes) {}
  size_t Read(char* buf, size_t n) override;

 private:
  std::string_view bytes_;
};

// What a conversion could not carry into the plain text, for the line a
// run ends with and for the user's notes.
struct ConversionNotes {
  int64_t references = 0;          // cited references read
  int64_t partial_references = 0;  // of them, year or journal not found
  bool no_categories = false;      // the form gives no subject categories

  void Add(const ConversionNotes& other) {
    references += other.references;
    partial_references += other.partial_references;
    no_categories = no_categories || other.no_categories;
  }
};

// The notes as the run's closing line says them: "12 of 3,456 cited
// references not read whole; no subject categories in the export (wc10.vec
// counts none)"; empty when there is nothing to say.
std::string NotesText(const ConversionNotes& notes);

// Turns an export of some form into plain text, piece by piece.
class ExportConverter {
 public:
  // What the pieces so far could not carry; nothing for a form that
  // carries everything.
  virtual ConversionNotes notes() const { return {}; }
  virtual ~ExportConverter() = default;
  // Appends the plain text of the next piece of the export to `out`: the
  // file's opening lines, one record, or the end line. False, with nothing
  // appended, at the end of the export, or when the file cannot be read as
  // its form any further (fault() then says why).
  virtual bool Next(std::string& out) = 0;
  // Empty unless Next stopped on a fault; then one line, lower case first,
  // such as "row 12 is longer than 16 MB".
  virtual const std::string& fault() const = 0;
};

// How many bytes of a file's start the forms are told by.
inline constexpr size_t kHeadBytes = 8192;

struct ExportForm {
  // For messages: "a tab-delimited export".
  std::string_view name;
  // Whether a file whose first bytes are `head` (kHeadBytes of them, fewer
  // when the file is shorter) is an export of this form.
  bool (*recognises)(std::string_view head);
  // A converter that reads the file from its first byte on.
  std::unique_ptr<ExportConverter> (*open)(ByteInput& in);
};

// The form of the file whose first bytes are `head`, when it is one read
// through a converter; nullptr when it is read as it is (plain text, or
// something else that the import then finds no record in).
const ExportForm* ConvertedFormOf(std::string_view head);

// What a file that is no export looks like, from its first bytes, for a
// message: "it is empty", "it looks like a CSV file" (an RIS or BibTeX
// file, a PDF, ...); empty when it cannot tell.
std::string LooksLike(std::string_view head);

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_EXPORT_FORM_H_
