// The memo part of a pack: while the kept records are walked in their new
// order, each one's memo texts are copied into a compact new memo file
// (MemoRebuild) and its memo fields are pointed at the new blocks; at the
// end the new file takes the old one's place (pack_files.h says how). Failures
// are reported through the error path as the table's own ("DBFNTX").
#ifndef LUMBRAK_TABLE_MEMO_REWRITE_H_
#define LUMBRAK_TABLE_MEMO_REWRITE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "table/memo_file.h"

namespace lumbrak {

// Where a memo field lies in a record image (delete flag included).
struct MemoSlot {
  size_t offset;
  size_t width;
};

class MemoRewrite {
 public:
  // Starts the new memo file beside `memo`; reports "Write error" and
  // returns nullptr when it cannot be made.
  static std::unique_ptr<MemoRewrite> Start(MemoFile& memo,
                                            std::vector<MemoSlot> slots,
                                            ErrorPath& errors);

  // Copies the texts of a kept record into the new file and points the
  // image's memo fields at them; *changed is set when a field's bytes
  // changed. A field holding other than a block number is reported as
  // "Corruption detected" and taken as empty. False when a read or write
  // failed (reported).
  bool CopyRecord(char* image, bool* changed);

  // Makes the new file complete on disk; false after a failure (reported).
  bool Complete();
  // Puts the new file in place of the old one and returns it, open; nullptr
  // after a failure (reported; the old file stays).
  std::unique_ptr<MemoFile> Finish();
  // Whether the new file has taken the old one's name, even when Finish
  // failed after that (the sync of the folder).
  bool placed() const;

 private:
  MemoRewrite(MemoFile& memo, std::vector<MemoSlot> slots, ErrorPath& errors,
              std::unique_ptr<MemoRebuild> rebuild);
  void Report(int code, const char* description, int os_error);
  void ReportIo(const IoResult& r);

  MemoFile& memo_;
  std::vector<MemoSlot> slots_;
  ErrorPath& errors_;
  std::unique_ptr<MemoRebuild> rebuild_;
  std::string text_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_MEMO_REWRITE_H_
