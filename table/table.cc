#include "table/table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/file_name.h"
#include "base/file_system.h"
#include "base/file_writer.h"
#include "table/header_clock.h"
#include "table/index.h"
#include "table/key_expr.h"
#include "table/memo_file.h"
#include "table/pack_files.h"
#include "table/pack_rewrite.h"
#include "table/page_file.h"

namespace lumbrak {

namespace {

// Page cache of a table file: 64 pages of 64 KiB.
constexpr size_t kTablePages = 64;
// A table file that cannot be created may be retried; a failing write ends
// the run.
constexpr FileReports kTableFileReports{kTableSubsystem, errc::kCreateTable,
                                        Choices::kRetry, Choices::kQuitOnly};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

ErrorChoice RaiseOn(ErrorPath& errors, int code, const char* description,
                    const std::string& target, int os_error, Choices choices) {
  return errors.Report(MakeReport(kTableSubsystem, code, description, target,
                                  os_error, choices));
}

// Validates and completes a field list for a new table: names upper case
// and at most 10 bytes, memo width 10 unless 4, offsets. False when a field
// cannot be stored in a table file.
bool NormaliseFields(const std::vector<FieldDef>& in,
                     std::vector<FieldDef>* out) {
  if (in.empty()) return false;
  int offset = 0;
  for (const FieldDef& def : in) {
    FieldDef f = def;
    f.name = Upper(f.name.substr(0, dbf::kMaxFieldName));
    switch (f.type) {
      case 'C':
        if (f.width < 1 || f.width > dbf::kMaxCharWidth) return false;
        f.decimals = 0;
        break;
      case 'N':
        if (f.width < 1 || f.width > dbf::kMaxNumericWidth) return false;
        if (f.decimals < 0 || f.decimals > dbf::kMaxDecimals) return false;
        break;
      case 'M':
        if (f.width != 4) f.width = dbf::kMemoWidth;
        f.decimals = 0;
        break;
      default:
        return false;
    }
    if (f.name.empty()) return false;
    f.offset = offset;
    offset += f.width;
    out->push_back(f);
  }
  int64_t header = dbf::kHeaderSize +
                   dbf::kDescriptorSize * static_cast<int64_t>(out->size()) +
                   dbf::kHeaderTailSize;
  return header <= dbf::kMaxHeaderLength && 1 + offset <= dbf::kMaxRecordLength;
}

}  // namespace

// --- opening, creating, closing ---

Table::Table(std::string file_name, ErrorPath& errors)
    : file_name_(std::move(file_name)), errors_(errors), indexes_(errors) {
  alias_ = Upper(StemOf(file_name_));
}

Table::~Table() {
  // A report made while closing may end the run by an exception, which
  // cannot leave a destructor; the files are released either way.
  try {
    Close();
  } catch (...) {
    ReleaseFiles();
  }
}

ErrorChoice Table::Raise(int code, const char* description,
                         const std::string& target, int os_error) {
  return RaiseOn(errors_, code, description, target, os_error,
                 Choices::kQuitOnly);
}

void Table::ReportIo(const IoResult& r, const std::string& target) {
  lumbrak::ReportIo(errors_, r, target);
}

std::unique_ptr<Table> Table::Open(std::string_view name, ErrorPath& errors) {
  std::string path = WithDefaultExtension(name, ".dbf");
  FileHandle h = kNoFile;
  for (;;) {
    int err = CurrentFileSystem().Open(path, OpenMode::kReadWrite,
                                       Locking::kExclusive, &h);
    if (err == 0) break;
    if (RaiseOn(errors, errc::kOpenTable, errc::kOpenError, path, err,
                Choices::kRetryOrDefault) == ErrorChoice::kDefault) {
      return nullptr;
    }
  }
  std::unique_ptr<Table> t(new Table(path, errors));
  t->file_ = std::make_unique<PageFile>(h, kTablePages);
  // Not a table to close until it is read whole (see Create).
  t->closed_ = true;
  if (!t->ReadStructure()) {
    t->ReleaseFiles();
    return nullptr;
  }
  // Held exclusively now, so files of a pack beside it are those of a run
  // that was cut short.
  if (RecoverInterruptedPack(path, ReplaceExtension(path, ".dbt"),
                             t->WantsMemo())) {
    t->ReleaseFiles();
    return Open(name, errors);  // the packed table, now in place
  }
  if (!t->OpenMemo()) {
    t->ReleaseFiles();
    return nullptr;
  }
  t->closed_ = false;
  t->GoTop();
  return t;
}

bool Table::ReadStructure() {
  int64_t size = file_->size();
  if (size < dbf::kHeaderSize) {
    Raise(errc::kCorruption, errc::kCorruptionError, file_name_);
    return false;
  }
  IoResult r = file_->Read(0, header_, dbf::kHeaderSize);
  if (!r.ok()) {
    ReportIo(r, file_name_);
    return false;
  }
  header_length_ =
      static_cast<int>(dbf::GetLe16(header_ + dbf::kHdrHeaderLength));
  record_length_ =
      static_cast<int>(dbf::GetLe16(header_ + dbf::kHdrRecordLength));
  bool sound = dbf::IsSupportedVersion(header_[dbf::kHdrVersion]) &&
               header_length_ >= dbf::kHeaderSize + 1 &&
               header_length_ <= size && record_length_ >= 2;
  // Descriptors up to the 0x0D that ends them, all inside the header.
  int used = 1;
  for (int64_t off = dbf::kHeaderSize; sound; off += dbf::kDescriptorSize) {
    uint8_t first = 0;
    if (off >= header_length_) {
      sound = false;
      break;
    }
    r = file_->Read(off, &first, 1);
    if (r.ok() && first == dbf::kHeaderTerminator) break;
    uint8_t desc[dbf::kDescriptorSize];
    if (r.ok()) r = file_->Read(off, desc, sizeof desc);
    if (!r.ok()) {
      ReportIo(r, file_name_);
      return false;
    }
    if (off + dbf::kDescriptorSize > header_length_) {
      sound = false;
      break;
    }
    dbf::Descriptor d = dbf::DecodeDescriptor(desc);
    if ((d.type != 'C' && d.type != 'N' && d.type != 'M') || d.width < 1 ||
        d.name.empty()) {
      sound = false;
      break;
    }
    FieldDef f;
    f.name = Upper(d.name);
    f.type = d.type;
    f.width = d.width;
    f.decimals = d.decimals;
    f.offset = used - 1;
    used += d.width;
    fields_.push_back(f);
  }
  if (!sound || fields_.empty() || used > record_length_) {
    Raise(errc::kCorruption, errc::kCorruptionError, file_name_);
    return false;
  }
  // A table written back keeps its reserved bytes, but of the table flags
  // only the lowest bit.
  header_[dbf::kHdrTableFlags] &= 0x01;
  count_ = (size - header_length_) / record_length_;
  blank_.assign(static_cast<size_t>(record_length_), ' ');
  return true;
}

bool Table::WantsMemo() const {
  bool wants_memo = (header_[dbf::kHdrVersion] & dbf::kVersionMemoBit) != 0;
  for (const FieldDef& f : fields_) wants_memo |= f.type == 'M';
  return wants_memo;
}

bool Table::OpenMemo() {
  if (!WantsMemo()) return true;
  std::string path = ReplaceExtension(file_name_, ".dbt");
  for (;;) {
    int err = 0;
    memo_ = MemoFile::Open(path, &err);
    if (memo_) return true;
    if (RaiseOn(errors_, errc::kOpenMemo, errc::kOpenError, path, err,
                Choices::kRetryOrDefault) == ErrorChoice::kDefault) {
      return false;
    }
  }
}

std::unique_ptr<Table> Table::Create(std::string_view name,
                                     const std::vector<FieldDef>& fields,
                                     ErrorPath& errors) {
  std::string path = WithDefaultExtension(name, ".dbf");
  std::vector<FieldDef> defs;
  if (!NormaliseFields(fields, &defs)) {
    RaiseOn(errors, errc::kArgument, errc::kArgumentError, path, 0,
            Choices::kQuitOnly);
    return nullptr;
  }
  // Held exclusively before it is cut, so a table open elsewhere is refused.
  FileWriter out(&errors, kTableFileReports, /*buffer_bytes=*/0);
  if (!out.Create(path, FileAccess::kExclusive)) return nullptr;
  // The table is replaced: the files of a pack of the old one that was cut
  // short go with it.
  RemovePackFiles(path, ReplaceExtension(path, ".dbt"));
  std::unique_ptr<Table> t(new Table(path, errors));
  // Not a table to close until its files are whole: a report below that
  // ends the run destroys it half made.
  t->closed_ = true;
  t->fields_ = std::move(defs);
  bool memo = false;
  int record_length = 1;
  for (const FieldDef& f : t->fields_) {
    memo |= f.type == 'M';
    record_length += f.width;
  }
  t->header_length_ =
      dbf::kHeaderSize +
      dbf::kDescriptorSize * static_cast<int>(t->fields_.size()) +
      dbf::kHeaderTailSize;
  t->record_length_ = record_length;
  t->blank_.assign(static_cast<size_t>(record_length), ' ');
  t->header_[dbf::kHdrVersion] = memo ? dbf::kVersionMemo : dbf::kVersionPlain;
  dbf::PutLe16(t->header_ + dbf::kHdrHeaderLength,
               static_cast<uint32_t>(t->header_length_));
  dbf::PutLe16(t->header_ + dbf::kHdrRecordLength,
               static_cast<uint32_t>(record_length));

  // Header, descriptors, 0x0D 0x00, and the end byte of an empty table.
  std::string image(static_cast<size_t>(t->header_length_) + 1, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(image.data());
  for (size_t i = 0; i < t->fields_.size(); ++i) {
    const FieldDef& f = t->fields_[i];
    dbf::Descriptor d{f.name, f.type, f.width, f.decimals};
    dbf::EncodeDescriptor(d,
                          bytes + dbf::kHeaderSize + dbf::kDescriptorSize * i);
  }
  bytes[t->header_length_ - dbf::kHeaderTailSize] = dbf::kHeaderTerminator;
  bytes[t->header_length_] = dbf::kEndOfFile;
  HeaderDate today = TodayLocal();
  dbf::PutHeaderDate(t->header_, today.year, today.month, today.day);
  std::memcpy(bytes, t->header_, dbf::kHeaderSize);
  if (!out.Write(image)) return nullptr;
  t->file_ = std::make_unique<PageFile>(out.Release(), kTablePages);
  t->file_->MarkWritten();
  t->none_marked_ = true;

  if (memo) {
    t->memo_ = MemoFile::Create(ReplaceExtension(path, ".dbt"), errors);
    if (!t->memo_) {
      t->ReleaseFiles();
      return nullptr;
    }
  }
  t->closed_ = false;
  t->SetEndPosition();
  return t;
}

void Table::WillNotReread() {
  if (file_) file_->WillNotReread();
}

void Table::ReleaseFiles() {
  indexes_.DropAll();
  memo_.reset();
  file_.reset();  // closing the descriptor releases the lock
}

void Table::Close() {
  if (closed_) return;
  closed_ = true;
  // A table whose creation ended in a report before its file was taken
  // over has nothing to write.
  if (!file_) {
    ReleaseFiles();
    return;
  }
  // Whatever a report below decides, the files are closed at the end.
  struct Release {
    Table* table;
    ~Release() { table->ReleaseFiles(); }
  } release{this};
  // Records and memo texts reach the disk before the header claims them.
  WriteChanges();
  if (appended_ && !file_->write_failed()) {
    WriteHeaderAndEnd();
    ReportIo(file_->Flush(), file_name_);
  }
  // Builds fed by the appends stand for the file only if all of it got
  // there.
  const bool written = !file_->write_failed();
  const IoResult closing = file_->Close();
  builds_.Closed(written && closing.ok());
  ReportIo(closing, file_name_);
  if (memo_) ReportIo(memo_->Close(), memo_->path());
  indexes_.CloseAll();
}

void Table::WriteHeader() {
  HeaderDate today = TodayLocal();
  dbf::PutHeaderDate(header_, today.year, today.month, today.day);
  dbf::PutLe32(header_ + dbf::kHdrRecordCount, static_cast<uint32_t>(count_));
  ReportIo(file_->Write(0, header_, dbf::kHeaderSize), file_name_);
}

void Table::WriteHeaderAndEnd() {
  WriteHeader();
  const uint8_t end = dbf::kEndOfFile;
  int64_t at = RecordOffset(count_ + 1);
  IoResult r = file_->Write(at, &end, 1);
  if (r.ok()) r = file_->Truncate(at + 1);
  ReportIo(r, file_name_);
}

bool Table::has_memo() const { return memo_ != nullptr; }

int Table::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (SameNameIgnoringCase(fields_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// --- the current record ---

void Table::Load(int64_t recno) {
  recno_ = recno;
  eof_ = false;
  bof_ = false;
  dirty_ = false;
  new_record_ = false;
  record_.resize(static_cast<size_t>(record_length_));
  IoResult r = file_->Read(RecordOffset(recno), record_.data(), record_.size());
  if (!r.ok()) {
    record_ = blank_;
    ReportIo(r, file_name_);
  }
  if (!indexes_.empty()) old_record_ = record_;
}

void Table::SetEndPosition() {
  recno_ = count_ + 1;
  eof_ = true;
  bof_ = true;
  dirty_ = false;
  new_record_ = false;
  record_ = blank_;
}

void Table::Flush() {
  if (!dirty_ || !file_) return;
  dirty_ = false;
  if (record_[0] == dbf::kDeletedFlag) none_marked_ = false;
  builds_.Wrote(record_, recno_, new_record_);
  ReportIo(file_->Write(RecordOffset(recno_), record_.data(), record_.size()),
           file_name_);
  if (!indexes_.empty()) {
    indexes_.Upkeep(record_, old_record_, recno_, new_record_);
    old_record_ = record_;
  }
  new_record_ = false;
}

std::string_view Table::Raw(int field) const {
  if (field < 0 || field >= static_cast<int>(fields_.size())) return {};
  const FieldDef& f = fields_[field];
  return std::string_view(record_).substr(1 + static_cast<size_t>(f.offset),
                                          static_cast<size_t>(f.width));
}

Number Table::GetNumber(int field) const {
  Number n = ReadNumber(Raw(field));
  if (field >= 0 && field < static_cast<int>(fields_.size())) {
    const FieldDef& f = fields_[field];
    if (f.type == 'N' && f.decimals == 0 && n.is_integer) {
      return Number::OfWidth(n.i, f.width);
    }
  }
  return n;
}

std::string Table::GetMemo(int field) {
  if (field < 0 || field >= static_cast<int>(fields_.size())) return {};
  const FieldDef& f = fields_[field];
  if (f.type != 'M') return std::string(Raw(field));
  if (AtEnd() || !memo_) return {};
  uint64_t block = 0;
  if (!ParseMemoBlock(Raw(field), &block)) {
    Raise(errc::kCorruption, errc::kCorruptionError, memo_->path());
    return {};
  }
  if (block == 0) return {};
  if (!memo_->HasBlock(block)) {
    Raise(errc::kCorruption, errc::kCorruptionError, memo_->path());
    return {};
  }
  std::string text;
  ReportIo(memo_->ReadText(block, &text), memo_->path());
  return text;
}

std::string_view Table::RecordImage() const { return record_; }

void Table::PutText(int field, std::string_view text) {
  if (AtEnd() || field < 0 || field >= static_cast<int>(fields_.size())) {
    return;
  }
  const FieldDef& f = fields_[field];
  if (f.type == 'M') {
    PutMemo(field, text);
    return;
  }
  if (f.type != 'C') {
    Raise(errc::kDataType, errc::kDataTypeError, f.name);
    return;
  }
  size_t width = static_cast<size_t>(f.width);
  size_t n = text.size() < width ? text.size() : width;
  char* dst = record_.data() + 1 + f.offset;
  // Storing the bytes the field already holds changes nothing: the record
  // is not written again for it, so a walk that sets values most records
  // already have leaves their pages clean.
  // An empty view may have no bytes behind it at all (a null pointer),
  // which memcmp and memcpy must not be given even for no bytes.
  if ((n == 0 || std::memcmp(dst, text.data(), n) == 0) &&
      std::all_of(dst + n, dst + width, [](char c) { return c == ' '; })) {
    return;
  }
  if (n != 0) std::memcpy(dst, text.data(), n);
  std::memset(dst + n, ' ', width - n);
  dirty_ = true;
}

void Table::PutNumber(int field, const Number& value) {
  if (AtEnd() || field < 0 || field >= static_cast<int>(fields_.size())) {
    return;
  }
  const FieldDef& f = fields_[field];
  if (f.type != 'N') {
    Raise(errc::kDataType, errc::kDataTypeError, f.name);
    return;
  }
  bool fits = FormatNumericField(value, f.width, f.decimals,
                                 record_.data() + 1 + f.offset);
  dirty_ = true;
  if (!fits) Raise(errc::kDataWidth, errc::kDataWidthError, f.name);
}

void Table::PutMemo(int field, std::string_view text) {
  if (AtEnd() || field < 0 || field >= static_cast<int>(fields_.size())) {
    return;
  }
  const FieldDef& f = fields_[field];
  if (f.type == 'C') {
    PutText(field, text);
    return;
  }
  if (f.type != 'M' || !memo_) {
    Raise(errc::kDataType, errc::kDataTypeError, f.name);
    return;
  }
  uint64_t block = 0;
  if (!text.empty()) {
    IoResult r = memo_->Append(text, &block);
    if (!r.ok()) {
      ReportIo(r, memo_->path());
      return;
    }
  }
  dirty_ = true;
  if (!FormatMemoBlock(block, record_.data() + 1 + f.offset,
                       static_cast<size_t>(f.width))) {
    Raise(errc::kDataWidth, errc::kDataWidthError, f.name);
  }
}

void Table::PutRecordImage(std::string_view image) {
  if (AtEnd()) return;
  if (image.size() != record_.size()) {
    Raise(errc::kArgument, errc::kArgumentError, file_name_);
    return;
  }
  record_.assign(image);
  dirty_ = true;
}

void Table::AppendBlank() {
  Flush();
  if (count_ >= static_cast<int64_t>(UINT32_MAX)) {
    // The header holds the count in 32 bits.
    Raise(errc::kWrite, errc::kWriteError, file_name_, EFBIG);
    return;
  }
  ++count_;
  recno_ = count_;
  record_ = blank_;
  if (!indexes_.empty()) old_record_ = record_;
  eof_ = false;
  bof_ = false;
  dirty_ = true;
  new_record_ = true;
  appended_ = true;
}

void Table::Delete() {
  if (AtEnd()) return;
  record_[0] = dbf::kDeletedFlag;
  dirty_ = true;
}

bool Table::Deleted() const {
  return !AtEnd() && record_[0] == dbf::kDeletedFlag;
}

void Table::DeleteAll() {
  Flush();
  none_marked_ = false;
  builds_.Changed();
  const char flag = dbf::kDeletedFlag;
  if (!indexes_.empty() && indexes_.controlling().unique()) {
    // A scan in the order of a unique index sees only the records it holds.
    Index& index = indexes_.controlling();
    Index::Cursor c = index.Begin();
    while (!index.AtEnd(c)) {
      IoResult r = file_->Write(RecordOffset(index.RecNo(c)), &flag, 1);
      if (!r.ok()) {
        ReportIo(r, file_name_);
        break;
      }
      index.Advance(c, 1);
    }
  } else {
    for (int64_t n = 1; n <= count_; ++n) {
      IoResult r = file_->Write(RecordOffset(n), &flag, 1);
      if (!r.ok()) {
        ReportIo(r, file_name_);
        break;
      }
    }
  }
  found_ = false;
  SetEndPosition();
}

bool Table::AnyDeleted() {
  // Known without a read when every record has been read since the open
  // (an index build) or written by this table, none of them marked.
  if (none_marked_) return false;
  char flag = ' ';
  for (int64_t n = 1; n <= count_; ++n) {
    IoResult r = file_->Read(RecordOffset(n), &flag, 1);
    if (!r.ok()) {
      ReportIo(r, file_name_);
      return true;  // the pack reads again and stops at the failure
    }
    if (flag == dbf::kDeletedFlag) return true;
  }
  none_marked_ = true;
  return false;
}

void Table::Pack() {
  Flush();
  builds_.Changed();
  size_t rebuild_from = 0;  // indexes below it are built by the pack
  // A table without memo fields and without marked records packs to the
  // same bytes: nothing to write, and no disk space needed.
  if (memo_ || AnyDeleted()) {
    // The controlling index is built from the records as the pack writes
    // them instead of from the packed file read back. (Any other open
    // index is rebuilt from the file after it, so that one build at a time
    // holds its sort memory.)
    std::unique_ptr<Index> fed;
    std::function<void(const char*)> feed;
    uint32_t fed_count = 0;
    std::string entry;
    if (!indexes_.empty()) {
      const Index& first = indexes_.controlling();
      fed = std::make_unique<Index>(first.path(), first.expr(), first.unique(),
                                    &errors_);
      fed->BuildBegin(static_cast<uint64_t>(count_));
      entry.resize(static_cast<size_t>(fed->entry_size()));
      feed = [&](const char* image) {
        fed->MakeEntry(image, ++fed_count, entry.data());
        fed->BuildAdd(entry.data());
      };
    }
    if (!ReplaceByPacked(std::move(feed))) return;
    if (fed) {
      indexes_.ReplaceControlling(std::move(fed));
      rebuild_from = 1;
    }
  } else if (!indexes_.AnyUnique()) {
    // Nor does any index change: each was built in this run and kept up
    // with every change since, and without a unique one a rebuild gives
    // the same entries.
    found_ = false;
    GoTop();
    return;
  }
  indexes_.RebuildAll(
      count_, record_length_,
      [this](int64_t n, char* image) { ReadForIndex(n, image); },
      rebuild_from);
  found_ = false;
  GoTop();
}

void Table::WriteChanges() {
  Flush();
  if (!file_) return;
  ReportIo(file_->Flush(), file_name_);
  if (memo_) ReportIo(memo_->Flush(), memo_->path());
}

bool Table::ReplaceByPacked(std::function<void(const char* image)> kept) {
  PackedFiles packed;
  if (!RewritePacked(PackSource{file_name_, *file_, memo_.get(), fields_,
                                header_, header_length_, record_length_,
                                count_, kTablePages, std::move(kept)},
                     errors_, &packed)) {
    return false;
  }
  // The old files are gone from the folder; the new ones, the table file
  // locked since it was made, are the table's from now on.
  file_ = std::move(packed.file);
  if (packed.memo) memo_ = std::move(packed.memo);
  std::memcpy(header_, packed.header, sizeof header_);
  count_ = packed.count;
  none_marked_ = true;
  return true;
}

// --- navigation ---

void Table::GoTop() {
  Flush();
  found_ = false;
  if (!indexes_.empty()) {
    Index& index = indexes_.controlling();
    if (index.size() == 0) {
      SetEndPosition();
    } else {
      LoadFromIndex(index.Begin());
    }
    return;
  }
  if (count_ > 0) {
    Load(1);
  } else {
    SetEndPosition();
  }
}

void Table::GoTo(int64_t n) {
  Flush();
  found_ = false;
  if (n >= 1 && n <= count_) {
    Load(n);
  } else {
    SetEndPosition();
  }
}

void Table::LoadFromIndex(Index::Cursor c) {
  Load(indexes_.controlling().RecNo(c));
  indexes_.SetCursor(c, recno_);
}

void Table::Skip(int64_t n) {
  Flush();
  found_ = false;
  if (indexes_.empty()) {
    if (AtEnd()) {
      if (n >= 0) {
        SetEndPosition();
        return;
      }
      n += 1;  // skip -1 from the end position reaches the last record
      if (count_ == 0) {
        SetEndPosition();
        return;
      }
      recno_ = count_;
    }
    int64_t target = recno_ + n;
    if (target > count_) {
      SetEndPosition();
    } else if (target < 1) {
      Load(1);
      bof_ = true;
    } else {
      Load(target);
    }
    return;
  }

  Index& index = indexes_.controlling();
  Index::Cursor c = index.End();
  if (AtEnd()) {
    if (n >= 0) {
      SetEndPosition();
      return;
    }
  } else {
    bool in_index = indexes_.Find(record_.data(), recno_, &c);
    if (n == 0) {
      Load(recno_);
      return;
    }
    // A record without an entry stands just before the entry c.
    if (!in_index && n > 0) --n;
  }
  bool inside = index.Advance(c, n);
  if (index.AtEnd(c)) {
    SetEndPosition();
  } else {
    LoadFromIndex(c);
    if (!inside) bof_ = true;
  }
}

// --- indexes ---

void Table::ReadForIndex(int64_t n, char* image) {
  IoResult r = file_->Read(RecordOffset(n), image, blank_.size());
  if (!r.ok()) {
    ReportIo(r, file_name_);
    std::memcpy(image, blank_.data(), blank_.size());
    build_saw_marked_ = true;  // not known
  } else if (image[0] == dbf::kDeletedFlag) {
    build_saw_marked_ = true;
  }
}

void Table::CreateIndex(std::string_view file, std::string_view key_expr,
                        bool unique) {
  Flush();
  KeyExpr::Problem problem = KeyExpr::Problem::kNone;
  std::optional<KeyExpr> expr = KeyExpr::Parse(key_expr, fields_, &problem);
  if (!expr) {
    Raise(errc::kIndexKey,
          problem == KeyExpr::Problem::kEmpty ? errc::kDataWidthError
                                              : errc::kDataTypeError,
          std::string(key_expr));
    return;
  }
  const std::string path = WithDefaultExtension(file, ".ntx");
  IndexBuilds::Found found =
      builds_.Take(path, key_expr, *expr, unique, count_, &errors_);
  if (found.index) {
    if (!indexes_.Adopt(std::move(found.index))) return;
    if (found.none_marked) none_marked_ = true;
    GoTop();
    return;
  }
  // The build reads every record: whether any is marked comes with it.
  build_saw_marked_ = false;
  if (!indexes_.Create(
          path, std::move(*expr), unique, count_,
          record_length_,
          [this](int64_t n, char* image) { ReadForIndex(n, image); })) {
    return;
  }
  if (!build_saw_marked_) none_marked_ = true;
  GoTop();
}

void Table::BuildIndexWhileWriting(std::string_view file,
                                   std::string_view key_expr, bool unique) {
  if (!file_ || count_ != 0) return;
  KeyExpr::Problem problem = KeyExpr::Problem::kNone;
  std::optional<KeyExpr> expr = KeyExpr::Parse(key_expr, fields_, &problem);
  if (!expr) return;
  builds_.Start(WithDefaultExtension(file, ".ntx"), key_expr, std::move(*expr),
                unique, &errors_);
}

void Table::OfferIndexBuilds(IndexBuilds::Handover builds) {
  Flush();
  builds_.Offer(std::move(builds), count_);
}

void Table::ClearIndexes() {
  Flush();
  std::unique_ptr<Index> closed = indexes_.CloseAllKeepingControlling();
  if (file_) builds_.KeepClosed(std::move(closed), count_);
}

bool Table::HasIndex() const { return !indexes_.empty(); }

void Table::Seek(std::string_view text) {
  Flush();
  found_ = false;
  if (indexes_.empty()) {
    Raise(errc::kNotIndexed, errc::kNotIndexedError, file_name_);
    return;
  }
  const Index::Cursor c = SeekCursor(text);
  if (indexes_.controlling().AtEnd(c)) {
    SetEndPosition();
    return;
  }
  LoadFromIndex(c);
  found_ = true;
}

Index::Cursor Table::SeekCursor(std::string_view text) const {
  const Index& index = indexes_.controlling();
  return index.SeekPrefix(text.substr(
      0, std::min(text.size(), static_cast<size_t>(index.key_length()))));
}

int64_t Table::SeekRecNo(std::string_view text) {
  Flush();  // the index then holds the current record's key
  if (indexes_.empty()) {
    Seek(text);
    return recno_;
  }
  const Index::Cursor c = SeekCursor(text);
  const Index& index = indexes_.controlling();
  return index.AtEnd(c) ? count_ + 1 : index.RecNo(c);
}

std::string_view Table::IndexExpression() const {
  if (indexes_.empty()) return {};
  return indexes_.controlling().expr().text();
}

void Table::ForEachKey(
    const std::function<void(std::string_view key, int64_t recno)>& visit) {
  Flush();
  found_ = false;
  if (!indexes_.empty()) {
    const Index& index = indexes_.controlling();
    for (Index::Cursor c = index.Begin(); !index.AtEnd(c); index.Advance(c, 1)) {
      visit(index.Key(c), index.RecNo(c));
    }
  }
  Flush();
  found_ = false;
  SetEndPosition();
}

}  // namespace lumbrak
