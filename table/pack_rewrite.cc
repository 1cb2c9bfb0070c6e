#include "table/pack_rewrite.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/durable_replace.h"
#include "base/file_system.h"
#include "table/header_clock.h"
#include "table/memo_rewrite.h"
#include "table/pack_files.h"

namespace lumbrak {

namespace {

// The new table file, removed again once it was asked for unless it was
// put in place (or left for the next open to put there).
struct NewTableFile {
  std::string path;  // empty until it is asked for
  std::unique_ptr<PageFile> file;
  bool placed = false;
  // The new memo file: once it has taken the old one's name, the new table
  // file belongs to it, whatever failed after that.
  const MemoRewrite* memo = nullptr;
  ~NewTableFile() {
    if (!path.empty() && !placed && !(memo != nullptr && memo->placed())) {
      file.reset();
      CurrentFileSystem().Remove(path);
    }
  }
};

class PackRewrite {
 public:
  PackRewrite(const PackSource& source, ErrorPath& errors)
      : src_(source), errors_(errors) {}

  bool Run(PackedFiles* packed);

 private:
  bool StartMemoRewrite();
  bool CreateNewTableFile();
  bool CopyHeader();
  bool CopyKeptRecords();
  // The new count and today's date when records went, and the end byte
  // after the last record; otherwise whatever follows the records in the
  // old file follows them in the new one.
  bool EndNewTableFile();
  bool CopyTail();
  bool Complete();
  // The memo file goes in place first (the commit point), then the table
  // file.
  bool PutInPlace(PackedFiles* packed);

  bool Fail(const IoResult& r) {
    ReportIo(errors_, r, src_.file_name);
    return false;
  }
  int64_t RecordOffset(int64_t recno) const {
    return src_.header_length +
           (recno - 1) * static_cast<int64_t>(src_.record_length);
  }

  const PackSource& src_;
  ErrorPath& errors_;
  // Declared before `out_`, so that the new table file goes first on the
  // way out.
  std::unique_ptr<MemoRewrite> memos_;
  NewTableFile out_;
  int64_t kept_ = 0;
  uint8_t header_[dbf::kHeaderSize] = {};
};

bool PackRewrite::Run(PackedFiles* packed) {
  return StartMemoRewrite() && CreateNewTableFile() && CopyHeader() &&
         CopyKeptRecords() && EndNewTableFile() && Complete() &&
         PutInPlace(packed);
}

bool PackRewrite::StartMemoRewrite() {
  if (src_.memo == nullptr) return true;
  std::vector<MemoSlot> slots;
  for (const FieldDef& f : src_.fields) {
    if (f.type == 'M') {
      slots.push_back(MemoSlot{1 + static_cast<size_t>(f.offset),
                               static_cast<size_t>(f.width)});
    }
  }
  memos_ = MemoRewrite::Start(*src_.memo, std::move(slots), errors_);
  return memos_ != nullptr;
}

bool PackRewrite::CreateNewTableFile() {
  // The new memo file's name on the disk before the new table file has
  // one: a new table file found beside no new memo file then always means
  // that the memo file's rename, the commit point, was made (pack_files.h).
  if (memos_) {
    if (const int err = SyncFolderOf(CurrentFileSystem(), src_.file_name);
        err != 0)
      return Fail(IoResult::WriteFailed(err));
  }
  out_.path = PackFileFor(src_.file_name);
  FileHandle h = kNoFile;
  const int err = CreatePackFile(src_.file_name, /*lock=*/true, &h);
  if (err != 0) return Fail(IoResult::WriteFailed(err));
  out_.file = std::make_unique<PageFile>(h, src_.cache_pages);
  return true;
}

bool PackRewrite::CopyHeader() {
  // The header and descriptors as the old file holds them; the header is
  // rewritten only when the count changes.
  std::string image(static_cast<size_t>(src_.header_length), '\0');
  IoResult r = src_.file.Read(0, image.data(), image.size());
  if (r.ok()) r = out_.file->Write(0, image.data(), image.size());
  return r.ok() || Fail(r);
}

bool PackRewrite::CopyKeptRecords() {
  std::string image(static_cast<size_t>(src_.record_length), ' ');
  for (int64_t n = 1; n <= src_.count; ++n) {
    IoResult r = src_.file.Read(RecordOffset(n), image.data(), image.size());
    if (!r.ok()) return Fail(r);
    if (image[0] == dbf::kDeletedFlag) continue;
    ++kept_;
    bool changed = false;
    if (memos_ && !memos_->CopyRecord(image.data(), &changed)) return false;
    r = out_.file->Write(RecordOffset(kept_), image.data(), image.size());
    if (!r.ok()) return Fail(r);
    if (src_.kept) src_.kept(image.data());
  }
  return true;
}

bool PackRewrite::EndNewTableFile() {
  std::memcpy(header_, src_.header, sizeof header_);
  if (kept_ == src_.count) return CopyTail();
  HeaderDate today = TodayLocal();
  dbf::PutHeaderDate(header_, today.year, today.month, today.day);
  dbf::PutLe32(header_ + dbf::kHdrRecordCount, static_cast<uint32_t>(kept_));
  const uint8_t end = dbf::kEndOfFile;
  IoResult r = out_.file->Write(0, header_, sizeof header_);
  if (r.ok()) r = out_.file->Write(RecordOffset(kept_ + 1), &end, 1);
  return r.ok() || Fail(r);
}

bool PackRewrite::CopyTail() {
  // Every record stays where it was.
  const int64_t size = src_.file.size();
  std::string tail;
  for (int64_t at = RecordOffset(src_.count + 1); at < size;
       at += static_cast<int64_t>(tail.size())) {
    tail.resize(static_cast<size_t>(std::min<int64_t>(
        static_cast<int64_t>(PageFile::kPageSize), size - at)));
    IoResult r = src_.file.Read(at, tail.data(), tail.size());
    if (r.ok()) r = out_.file->Write(at, tail.data(), tail.size());
    if (!r.ok()) return Fail(r);
  }
  return true;
}

bool PackRewrite::Complete() {
  IoResult r = out_.file->Flush();
  // On the disk before it takes the table's name (durable_replace.h): a
  // power cut must find the old table or the whole new one.
  if (r.ok()) {
    if (const int err = SyncFile(CurrentFileSystem(), out_.path); err != 0)
      r = IoResult::WriteFailed(err);
  }
  if (!r.ok()) return Fail(r);
  if (!memos_) return true;
  if (!memos_->Complete()) return false;
  // Both new files by their names on the disk before the memo file's
  // rename, the commit point: a power cut after it must find the new table
  // file beside the new memo file, for the next open to put it in place.
  if (const int err = SyncFolderOf(CurrentFileSystem(), out_.path); err != 0)
    return Fail(IoResult::WriteFailed(err));
  return true;
}

bool PackRewrite::PutInPlace(PackedFiles* packed) {
  if (memos_) {
    // Past the commit point even when only the folder's sync after the
    // rename failed: the new table file then stays (see NewTableFile).
    out_.memo = memos_.get();
    packed->memo = memos_->Finish();
    if (!packed->memo) return false;
  }
  const int err = ReplaceDurably(CurrentFileSystem(), out_.path,
                                 src_.file_name, /*synced=*/true);
  // Past the commit point the new table file stays either way: when the
  // rename fails, the old memo file is already replaced, and the next open
  // of the table puts the new table file in place.
  out_.placed = true;
  if (err != 0) return Fail(IoResult::WriteFailed(err));
  packed->file = std::move(out_.file);
  packed->count = kept_;
  std::memcpy(packed->header, header_, sizeof header_);
  return true;
}

}  // namespace

bool RewritePacked(const PackSource& source, ErrorPath& errors,
                   PackedFiles* packed) {
  return PackRewrite(source, errors).Run(packed);
}

}  // namespace lumbrak
