// One open dBASE table (".dbf" with its ".dbt" memo file and open indexes):
// record pointer, field reads and stores, append, delete, pack, navigation.
// The open indexes and their files are an IndexSet the table owns; the
// table keeps them up to date and moves in their order.
// The byte layouts are in dbf_layout.h. Records are read and written through
// a page cache, so a table is never held whole in memory and sequential
// appends and walks cost one system call per page.
#ifndef LUMBRAK_TABLE_TABLE_H_
#define LUMBRAK_TABLE_TABLE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_layout.h"
#include "base/error.h"
#include "table/index_builds.h"
#include "table/index_set.h"
#include "base/values.h"

namespace lumbrak {

class MemoFile;
class PageFile;
struct IoResult;

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Opens an existing table (".dbf" added when the name has no extension).
  // Reports "Open error" 1001/1002 (with retry), "Corruption detected" 1012,
  // "Read error" 1010 through `errors`. Returns nullptr after "Default".
  static std::unique_ptr<Table> Open(std::string_view name, ErrorPath& errors);
  // Creates a new empty table (replacing .dbf and, with memo fields, .dbt)
  // and opens it, at its end position. Names are stored upper case and cut
  // to 10 bytes, a memo field gets width 10 (unless 4), offsets are
  // computed here. Reports "Create error" 1004/1005 (with retry; a table
  // open elsewhere cannot be replaced) and "Argument error" 1014 for a
  // field list no table file can hold. Returns nullptr after "Default".
  static std::unique_ptr<Table> Create(std::string_view name,
                                       const std::vector<FieldDef>& fields,
                                       ErrorPath& errors);

  // Writes pending changes, the header and 0x1A when records were appended,
  // writes changed index files, closes files. Called by the destructor too
  // (errors are still reported, but a QuitRun cannot leave a destructor, so
  // close tables explicitly).
  void Close();

  const std::string& file_name() const { return file_name_; }  // "core.dbf"
  const std::string& alias() const { return alias_; }          // "CORE"
  const std::vector<FieldDef>& fields() const { return fields_; }
  bool has_memo() const;
  int record_length() const { return record_length_; }

  // Field index by name, case-insensitive; -1 when the table has none.
  int FieldIndex(std::string_view name) const;

  // --- reads (valid until the record pointer moves) ---
  // Raw stored bytes of a C or N field (full width).
  std::string_view Raw(int field) const;
  // Number reading of an N field with display width = field width when it
  // has no decimals; a field of blanks reads 0.
  Number GetNumber(int field) const;
  // Text of a memo field (empty when none).
  std::string GetMemo(int field);
  // Raw record image: delete flag, then fields.
  std::string_view RecordImage() const;

  // --- stores, by the field store rule of the value rules: texts cut or
  // blank-filled, numbers formatted to the width (asterisks and "Data width
  // error" when they do not fit), "Data type error" for the wrong kind of
  // value. At the end position nothing changes. ---
  void PutText(int field, std::string_view text);  // C field (M: memo store)
  void PutNumber(int field, const Number& value);  // N field
  void PutMemo(int field, std::string_view text);  // M field
  // Replaces the whole record image (same length); used by table copies.
  void PutRecordImage(std::string_view image);

  void AppendBlank();
  void Delete();
  bool Deleted() const;
  // Marks every record deleted (a scan with delete: with a unique
  // controlling index only the records it holds); ends at the end position.
  void DeleteAll();
  // Removes marked records, rebuilds the memo file and the open indexes.
  void Pack();
  // A table the rest of the run writes and does not read (an output for
  // other programs): the platform may let the pages of its file go from its
  // cache once they are on the disk. Only a hint; it lasts until the table
  // is closed or packed.
  void WillNotReread();
  // Writes every change made so far into the table's files (the records
  // and memo texts, not the header): a process that ends after this,
  // however it ends, loses none of them. For changes that a later step
  // relies on finding after a run cut short.
  void WriteChanges();

  // --- navigation ---
  int64_t RecNo() const { return recno_; }  // count + 1 at the end position
  int64_t RecCount() const { return count_; }
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool Found() const { return found_; }
  void SetFound(bool f) { found_ = f; }
  void GoTop();
  void GoTo(int64_t n);
  void Skip(int64_t n = 1);

  // --- indexes ---
  // Builds an index on key_expr (a field, "upper(field)", "f1 + f2") into
  // file (".ntx" added), makes it the only open and controlling index, goes
  // to the top in its order.
  void CreateIndex(std::string_view file, std::string_view key_expr,
                   bool unique);
  // Closes the indexes. A non-unique controlling index stays at hand while
  // no record changes: a CreateIndex of the same key copies its entries
  // instead of reading every record. (A unique index kept up with changes
  // can differ from a new build, which may take a record it passed over.)
  void ClearIndexes();
  bool HasIndex() const;
  // Partial-key seek in the controlling index; "Workarea not indexed" 1201
  // without one. Sets Found().
  void Seek(std::string_view text);
  // The record number that Seek(text) would go to (RecCount() + 1 when it
  // finds nothing), found in the index alone: the table stays where it is
  // and no record is read. Without an index, as Seek.
  int64_t SeekRecNo(std::string_view text);
  // The expression of the controlling index as it was given ("" without
  // one).
  std::string_view IndexExpression() const;
  // Calls visit(key, recno) for every entry of the controlling index in its
  // order (key: the entry's key bytes, valid during the call), reading no
  // record: for walks that need only the keys. visit may go to a record and
  // change it, as long as its key stays. Then writes the current record
  // and goes to the end position, where a walk with Skip ends. Without an
  // index it only goes there.
  void ForEachKey(
      const std::function<void(std::string_view key, int64_t recno)>& visit);
  // True when no record of the file is marked deleted, as far as the table
  // knows without reading (created here, or read whole since the open and
  // no marked record written); false when it does not know.
  bool KnownUnmarked() const { return none_marked_; }

  // --- index builds that go along with the writing of a new table
  // (index_builds.h) ---
  // Starts a build of the index CreateIndex(file, key_expr, unique) would
  // make, on this new, empty table (ignored on any other, or for a key this
  // table cannot have), fed by the appends.
  void BuildIndexWhileWriting(std::string_view file, std::string_view key_expr,
                              bool unique);
  // After Close: the builds for the file's next open.
  IndexBuilds::Handover TakeIndexBuilds() { return builds_.TakeForNextOpen(); }
  // Hands this table, just reopened, the builds of the table that wrote
  // its file.
  void OfferIndexBuilds(IndexBuilds::Handover builds);

  ErrorPath& errors() { return errors_; }

 private:
  Table(std::string file_name, ErrorPath& errors);
  bool ReadStructure();  // header and descriptors of an opened file
  // True when the header or a field says the table has a memo file.
  bool WantsMemo() const;
  bool OpenMemo();
  void Flush();  // writes the current record if dirty (index upkeep)
  void Load(int64_t recno);
  void SetEndPosition();
  void WriteHeader();
  // True when a record is marked deleted (or cannot be read).
  bool AnyDeleted();
  // Packs the files (pack_rewrite.h) and takes the new ones over; on
  // failure the table and its memo file stay as they were. False after a
  // failure (reported).
  bool ReplaceByPacked(std::function<void(const char* image)> kept);
  bool AtEnd() const { return recno_ > count_; }
  int64_t RecordOffset(int64_t recno) const {
    return header_length_ + (recno - 1) * static_cast<int64_t>(record_length_);
  }
  // Writes the record count and today's date, then 0x1A after the last
  // record, and cuts the file after it.
  void WriteHeaderAndEnd();
  // Where a seek of `text` lands in the controlling index (there is one):
  // the first entry whose key begins with it, cut to the key length.
  Index::Cursor SeekCursor(std::string_view text) const;
  // Goes to the record of an entry of the controlling index.
  void LoadFromIndex(Index::Cursor c);
  // Reads record n for an index build; a record that cannot be read is
  // reported and taken as blank.
  void ReadForIndex(int64_t n, char* image);
  void ReportIo(const IoResult& r, const std::string& target);
  ErrorChoice Raise(int code, const char* description,
                    const std::string& target, int os_error = 0);
  void ReleaseFiles();

  std::string file_name_;
  std::string alias_;
  ErrorPath& errors_;
  std::vector<FieldDef> fields_;
  int header_length_ = 0;
  int record_length_ = 0;
  uint8_t header_[dbf::kHeaderSize] = {};
  int64_t count_ = 0;
  int64_t recno_ = 1;
  bool eof_ = true;
  bool bof_ = true;
  bool found_ = false;
  bool dirty_ = false;
  bool new_record_ = false;  // appended, not yet written
  bool appended_ = false;
  bool closed_ = false;
  // No record of the file is marked deleted: known from a read of every
  // record since the open (an index build, a pack) or because the table was
  // created here, and kept while no marked record is written. Spares a pack
  // with nothing to remove its walk over the file.
  bool none_marked_ = false;
  bool build_saw_marked_ = false;  // during an index build
  IndexBuilds builds_;
  std::string record_;      // current record image
  std::string old_record_;  // image as last written, for index upkeep
  std::string blank_;       // image of a blank record
  std::unique_ptr<PageFile> file_;
  std::unique_ptr<MemoFile> memo_;
  IndexSet indexes_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_TABLE_H_
