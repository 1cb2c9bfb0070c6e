#include "import/record_check.h"

#include <cstring>

#include "base/error.h"
#include "base/file_system.h"
#include "exports/file_input.h"
#include "exports/plain_text_input.h"
#include "exports/scopus_csv.h"
#include "import/input_normalisation.h"

namespace lumbrak {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
// A last byte of the text that the line load takes for the end of file.
constexpr char kEndOfFile = 0x1A;
constexpr size_t kTagBytes = 3;
constexpr std::string_view kRecordTag = "PT";
constexpr const char* kInputFile = "data.txt";
// Where the refusal shows: below the question screen, at its column.
constexpr int kRefusalRow = 19;
constexpr int kRefusalCol = 3;

// The lines of the normalised text as the line load cuts them (at CR LF; a
// CR without LF is data), watched for a line after one whose tag holds
// "PT".
class LineWatch {
 public:
  // True once a record is certain.
  bool Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (after_tag_line_) {
        // Any byte after it starts a line, but for an end-of-file byte
        // that is the very last of the text.
        if (c != kEndOfFile || pending_end_of_file_) return true;
        pending_end_of_file_ = true;
        continue;
      }
      if (pending_cr_) {
        pending_cr_ = false;
        if (c == kLf) {
          EndLine();
          continue;
        }
        Take(kCr);
      }
      if (c == kCr) {
        pending_cr_ = true;
      } else {
        Take(c);
      }
    }
    return false;
  }

 private:
  void Take(char c) {
    if (tag_length_ < kTagBytes) tag_[tag_length_++] = c;
  }
  void EndLine() {
    std::memset(tag_ + tag_length_, ' ', kTagBytes - tag_length_);
    const std::string_view tag(tag_, kTagBytes);
    after_tag_line_ = tag.find(kRecordTag) != std::string_view::npos;
    tag_length_ = 0;
  }

  char tag_[kTagBytes] = {};
  size_t tag_length_ = 0;
  bool pending_cr_ = false;
  bool after_tag_line_ = false;
  bool pending_end_of_file_ = false;
};

}  // namespace

bool ImportFindsARecord(ByteInput& plain_text) {
  LineWatch watch;
  std::string normalised;
  char block[kNormalisationBlock];
  for (;;) {
    size_t n = 0;
    while (n < sizeof block) {
      const size_t got = plain_text.Read(block + n, sizeof block - n);
      if (got == 0) break;
      n += got;
    }
    normalised.clear();
    NormaliseBlock(std::string_view(block, n), normalised);
    if (watch.Feed(normalised)) return true;
    if (n < sizeof block) return false;
  }
}

std::string NoRecordText(const std::string& name, std::string_view head) {
  if (ClassifyFileStart(head) == HeaderKind::kLocalised)
    return name + " is a Scopus CSV export with " +
           std::string(kLocalisedHeader) + " (" +
           std::string(kLocalisedHeaderHelp) + ")";
  std::string text = name + " holds no Web of Science record";
  const std::string looks = LooksLike(head);
  if (!looks.empty()) text += " (" + looks + ")";
  return text;
}

bool FileHoldsARecord(const std::string& path, const std::string& name,
                      std::string* text) {
  FileInput file(path);
  if (file.error() != 0) return true;
  PlainTextInput plain_text(file);
  const bool holds = ImportFindsARecord(plain_text);
  if (file.error() != 0) return true;
  if (!holds && text) {
    // A conversion that stopped before its first record says why.
    *text = plain_text.fault().empty() || ClassifyFileStart(plain_text.head()) ==
                                              HeaderKind::kLocalised
                ? NoRecordText(name, plain_text.head())
                : name + " cannot be read as " +
                      std::string(plain_text.form()->name) + ": " +
                      plain_text.fault();
  }
  return holds;
}

void StopIfInputHoldsNoRecord(Console& con) {
  // A missing data.txt is the import's retry question's to deal with.
  if (!CurrentFileSystem().IsOrdinaryFile(kInputFile)) return;
  std::string text;
  if (FileHoldsARecord(kInputFile, kInputFile, &text)) return;
  // The reason on one row, what the file looks like on the next.
  const size_t looks = text.find(" (");
  con.Say(kRefusalRow, kRefusalCol, text.substr(0, looks) + ".");
  if (looks != std::string::npos)
    con.Say(kRefusalRow + 1, kRefusalCol, text.substr(looks + 1));
  throw StopRun(text);
}

}  // namespace lumbrak
