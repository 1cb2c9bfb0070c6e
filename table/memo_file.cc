#include "table/memo_file.h"

#include <cerrno>
#include <cstring>

#include "table/dbf_layout.h"
#include "base/durable_replace.h"
#include "base/file_system.h"
#include "base/file_writer.h"
#include "table/pack_files.h"

namespace lumbrak {

namespace {

constexpr int64_t kBlock = dbf::kMemoBlockSize;
constexpr size_t kMemoCachePages = 16;
constexpr size_t kReadChunk = 4096;

// Next free block after a text of `length` bytes stored at `block`.
uint64_t BlocksAfter(uint64_t block, size_t length) {
  return block + length / static_cast<size_t>(kBlock) + 1;
}

IoResult WriteNextFree(PageFile& file, uint32_t next_free) {
  uint8_t le[4];
  dbf::PutLe32(le, next_free);
  return file.Write(dbf::kMemoNextFree, le, sizeof le);
}

}  // namespace

bool ParseMemoBlock(std::string_view field, uint64_t* block) {
  // Decimal digits with blanks around them; nothing else.
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  uint64_t v = 0;
  size_t digits = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
    v = v * 10 + static_cast<uint64_t>(field[i] - '0');
    ++i;
    ++digits;
  }
  while (i < field.size() && field[i] == ' ') ++i;
  if (i != field.size() || digits > 19) return false;
  *block = digits == 0 ? 0 : v;
  return true;
}

bool FormatMemoBlock(uint64_t block, char* field, size_t width) {
  std::memset(field, ' ', width);
  if (block == 0) return true;
  std::string digits = std::to_string(block);
  if (digits.size() > width) {
    std::memset(field, '*', width);
    return false;
  }
  std::memcpy(field + width - digits.size(), digits.data(), digits.size());
  return true;
}

MemoFile::MemoFile(std::string path, std::unique_ptr<PageFile> file)
    : path_(std::move(path)), file_(std::move(file)) {}

std::unique_ptr<MemoFile> MemoFile::Create(const std::string& path,
                                           ErrorPath& errors) {
  // A memo file whose header cannot be written is one not created.
  FileHandle h =
      CreateWithContent(&errors, path, FileAccess::kReadWrite,
                        FileReports{kTableSubsystem, errc::kCreateMemo,
                                    Choices::kRetry, Choices::kQuitOnly},
                        dbf::MemoHeader(1));
  if (h == kNoFile) return nullptr;
  auto file = std::make_unique<PageFile>(h, kMemoCachePages);
  file->MarkWritten();
  auto memo = std::unique_ptr<MemoFile>(new MemoFile(path, std::move(file)));
  memo->next_free_ = 1;
  return memo;
}

std::unique_ptr<MemoFile> MemoFile::Open(const std::string& path,
                                         int* os_error) {
  FileHandle h = kNoFile;
  int err =
      CurrentFileSystem().Open(path, OpenMode::kReadWrite, Locking::kNone, &h);
  if (err != 0) {
    *os_error = err;
    return nullptr;
  }
  auto file = std::make_unique<PageFile>(h, kMemoCachePages);
  uint8_t le[4] = {0, 0, 0, 0};
  IoResult r = IoResult::Ok();
  if (file->size() >= 4) r = file->Read(dbf::kMemoNextFree, le, sizeof le);
  if (!r.ok()) {
    *os_error = r.os_error != 0 ? r.os_error : EIO;
    return nullptr;
  }
  auto memo = std::unique_ptr<MemoFile>(new MemoFile(path, std::move(file)));
  // Block 0 is the header; a header claiming it free would be overwritten.
  uint32_t next = dbf::GetLe32(le);
  memo->next_free_ = next == 0 ? 1 : next;
  return memo;
}

IoResult MemoFile::Append(std::string_view text, uint64_t* block) {
  uint64_t n = next_free_;
  uint64_t after = BlocksAfter(n, text.size());
  if (after > UINT32_MAX) return IoResult::WriteFailed(EFBIG);
  int64_t off = static_cast<int64_t>(n) * kBlock;
  static constexpr char kEnds[2] = {static_cast<char>(dbf::kMemoTerminator),
                                    static_cast<char>(dbf::kMemoTerminator)};
  IoResult r = file_->Write(off, text.data(), text.size());
  if (r.ok()) {
    r = file_->Write(off + static_cast<int64_t>(text.size()), kEnds, 2);
  }
  next_free_ = static_cast<uint32_t>(after);
  if (r.ok()) r = WriteNextFree(*file_, next_free_);
  *block = n;
  return r;
}

bool MemoFile::HasBlock(uint64_t block) const {
  return block >= 1 && block <= static_cast<uint64_t>(INT64_MAX / kBlock) &&
         static_cast<int64_t>(block) * kBlock < file_->size();
}

IoResult MemoFile::ReadText(uint64_t block, std::string* text) {
  text->clear();
  if (!HasBlock(block)) return IoResult::Ok();
  int64_t off = static_cast<int64_t>(block) * kBlock;
  int64_t end = file_->size();
  char chunk[kReadChunk];
  while (off < end) {
    size_t n = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(kReadChunk), end - off));
    IoResult r = file_->Read(off, chunk, n);
    if (!r.ok()) return r;
    const void* stop = std::memchr(chunk, dbf::kMemoTerminator, n);
    if (stop != nullptr) {
      text->append(chunk, static_cast<const char*>(stop) - chunk);
      return IoResult::Ok();
    }
    text->append(chunk, n);
    off += static_cast<int64_t>(n);
  }
  return IoResult::Ok();
}

// --- MemoRebuild ---

MemoRebuild::MemoRebuild(std::string path, std::string temp_path,
                         std::unique_ptr<PageFile> file)
    : path_(std::move(path)),
      temp_path_(std::move(temp_path)),
      file_(std::move(file)) {}

MemoRebuild::~MemoRebuild() {
  if (committed_) return;
  file_.reset();  // closed first: some platforms remove no open file
  CurrentFileSystem().Remove(temp_path_);
}

std::unique_ptr<MemoRebuild> MemoRebuild::Start(const std::string& path,
                                                int* os_error) {
  FileHandle h = kNoFile;
  int err = CreatePackFile(path, /*lock=*/false, &h);
  if (err != 0) {
    *os_error = err;
    return nullptr;
  }
  auto file = std::make_unique<PageFile>(h, kMemoCachePages);
  std::string header = dbf::MemoHeader(1);
  IoResult r = file->Write(0, header.data(), header.size());
  auto rebuild = std::unique_ptr<MemoRebuild>(
      new MemoRebuild(path, PackFileFor(path), std::move(file)));
  if (!r.ok()) {
    *os_error = r.os_error;
    return nullptr;
  }
  rebuild->end_ = kBlock;
  return rebuild;
}

IoResult MemoRebuild::Add(std::string_view text, uint64_t* block) {
  uint64_t n = static_cast<uint64_t>((end_ + kBlock - 1) / kBlock);
  if (n + text.size() / static_cast<size_t>(kBlock) + 1 > UINT32_MAX) {
    return IoResult::WriteFailed(EFBIG);
  }
  int64_t off = static_cast<int64_t>(n) * kBlock;
  static constexpr char kEnd = static_cast<char>(dbf::kMemoTerminator);
  IoResult r = file_->Write(off, text.data(), text.size());
  if (r.ok())
    r = file_->Write(off + static_cast<int64_t>(text.size()), &kEnd, 1);
  end_ = off + static_cast<int64_t>(text.size()) + 1;
  *block = n;
  return r;
}

IoResult MemoRebuild::Complete() {
  uint32_t next_free = static_cast<uint32_t>((end_ + kBlock - 1) / kBlock);
  IoResult r = WriteNextFree(*file_, next_free);
  if (r.ok()) r = file_->Flush();
  // On the disk before it takes the old file's name (durable_replace.h).
  if (r.ok()) {
    if (const int err = SyncFile(CurrentFileSystem(), temp_path_); err != 0)
      r = IoResult::WriteFailed(err);
  }
  completed_ = r.ok();
  return r;
}

std::unique_ptr<MemoFile> MemoRebuild::Commit(IoResult* result) {
  IoResult r = completed_ ? IoResult::Ok() : Complete();
  if (r.ok()) {
    FileSystem& fs = CurrentFileSystem();
    int err = fs.Rename(temp_path_, path_);
    if (err == 0) {
      committed_ = true;
      // The new name on the disk before the table file's rename can be.
      err = SyncFolderOf(fs, path_);
    }
    if (err != 0) r = IoResult::WriteFailed(err);
  }
  *result = r;
  if (!r.ok()) return nullptr;
  auto memo = std::unique_ptr<MemoFile>(new MemoFile(path_, std::move(file_)));
  memo->next_free_ = static_cast<uint32_t>((end_ + kBlock - 1) / kBlock);
  return memo;
}

}  // namespace lumbrak
