// The ".dbt" memo file of a table: 512-byte blocks, block 0 the header with
// the next free block number. A text is stored from the start of the next
// free block followed by two end bytes 0x1A and reserves
// floor(length / 512) + 1 blocks; blocks are never reused, so the file only
// grows until the table is packed, when MemoRebuild writes a compact copy.
// Reads go through a page cache as well, so texts read in record order cost
// few system calls.
#ifndef LUMBRAK_TABLE_MEMO_FILE_H_
#define LUMBRAK_TABLE_MEMO_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "table/page_file.h"

namespace lumbrak {

// A memo field of a ".dbf" record holds its text's first block number as
// decimal digits right-aligned in the field, blanks to the left; all blanks
// for an empty memo (block 0).
// Reads the block number; false for bytes other than blanks and digits.
bool ParseMemoBlock(std::string_view field, uint64_t* block);
// Writes the block number into a field of `width` bytes; false (and
// asterisks) when its digits do not fit.
bool FormatMemoBlock(uint64_t block, char* field, size_t width);

class MemoFile {
 public:
  // Creates `path` (replacing any file of that name) holding only the
  // header. Reports "Create error" 1005 (with retry) through `errors`;
  // returns nullptr after "Default".
  static std::unique_ptr<MemoFile> Create(const std::string& path,
                                          ErrorPath& errors);
  // Opens an existing memo file. Returns nullptr with *os_error set when it
  // cannot be opened.
  static std::unique_ptr<MemoFile> Open(const std::string& path, int* os_error);

  const std::string& path() const { return path_; }
  uint32_t next_free() const { return next_free_; }
  int64_t size() const { return file_->size(); }

  // Stores a non-empty text at the next free block; *block receives its
  // number.
  IoResult Append(std::string_view text, uint64_t* block);
  // True when the block starts inside the file.
  bool HasBlock(uint64_t block) const;
  // The bytes from the start of `block` up to the first 0x1A (or the end of
  // the file).
  IoResult ReadText(uint64_t block, std::string* text);
  IoResult Flush() { return file_->Flush(); }
  IoResult Close() { return file_->Close(); }
  bool write_failed() const { return file_->write_failed(); }

 private:
  friend class MemoRebuild;
  MemoFile(std::string path, std::unique_ptr<PageFile> file);

  std::string path_;
  std::unique_ptr<PageFile> file_;
  uint32_t next_free_ = 1;
};

// The memo file a pack writes: the kept texts in the new record order, each
// with a single 0x1A and starting on the first block boundary after the
// previous one. It is built in the pack file beside the old one
// (pack_files.h) and replaces it at Commit; the old MemoFile must not be
// used afterwards.
class MemoRebuild {
 public:
  // Returns nullptr with *os_error set when the new file cannot be made.
  static std::unique_ptr<MemoRebuild> Start(const std::string& path,
                                            int* os_error);
  // Removes the new file unless Commit succeeded.
  ~MemoRebuild();
  MemoRebuild(const MemoRebuild&) = delete;
  MemoRebuild& operator=(const MemoRebuild&) = delete;

  IoResult Add(std::string_view text, uint64_t* block);
  // Writes the header (next free block = size / 512 rounded up) and every
  // byte still in the cache: afterwards the new file is complete.
  IoResult Complete();
  // Completes the new file when that has not been done and puts it in place
  // of the old one. Returns the new memo file, open; on failure nullptr with
  // *result telling why (the old file then stays, unless placed() says
  // that only the sync of the folder after the rename failed).
  std::unique_ptr<MemoFile> Commit(IoResult* result);
  // Whether the new file has taken the old one's name.
  bool placed() const { return committed_; }
  const std::string& temp_path() const { return temp_path_; }

 private:
  MemoRebuild(std::string path, std::string temp_path,
              std::unique_ptr<PageFile> file);

  std::string path_;
  std::string temp_path_;
  std::unique_ptr<PageFile> file_;
  int64_t end_ = 0;  // end of what was written so far
  bool completed_ = false;
  bool committed_ = false;
};

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_MEMO_FILE_H_
