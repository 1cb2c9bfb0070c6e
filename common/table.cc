// Table layer: one open ".dbf" table with its memo file and indexes.
// (Being filled in; the public interface is in place so callers link.)
#include "common/table.h"

#include <ctime>

namespace lumbrak {

class PageFile {};
class MemoFile {};
class Index {};

// struct tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 2 become 2024 and
// 3; the day needs no shift. The result follows the local time zone and can differ from the UTC
// date around midnight. localtime_r fills the struct passed to it instead of a shared static one.
HeaderDate TodayLocal() {
  time_t now = time(nullptr);
  struct tm tm_now;
  localtime_r(&now, &tm_now);
  return HeaderDate{tm_now.tm_year + 1900, tm_now.tm_mon + 1, tm_now.tm_mday};
}

Table::Table(std::string file_name, ErrorPath& errors)
    : file_name_(std::move(file_name)), errors_(errors) {}

// Defined here, after PageFile, MemoFile and Index are complete types, which a std::unique_ptr to
// one of them needs to delete its object.
Table::~Table() = default;

std::unique_ptr<Table> Table::Open(std::string_view, ErrorPath&) {
  return nullptr;
}

std::unique_ptr<Table> Table::Create(std::string_view,
                                     const std::vector<FieldDef>&,
                                     ErrorPath&) {
  return nullptr;
}

void Table::Close() {}
// The presence of the memo object decides, not a look through the field types.
bool Table::has_memo() const { return memo_ != nullptr; }
// A negative index stands for an unknown name; ExportDelimited reports it and stops before
// creating its file.
int Table::FieldIndex(std::string_view) const { return -1; }
std::string_view Table::Raw(int) const { return {}; }
Number Table::GetNumber(int) const { return Number::Integer(0); }
std::string Table::GetMemo(int) { return {}; }
std::string_view Table::RecordImage() const { return record_; }
void Table::PutText(int, std::string_view) {}
void Table::PutNumber(int, const Number&) {}
void Table::PutMemo(int, std::string_view) {}
void Table::PutRecordImage(std::string_view) {}
void Table::AppendBlank() {}
void Table::Delete() {}
bool Table::Deleted() const { return false; }
void Table::DeleteAll() {}
void Table::Pack() {}
void Table::GoTop() {}
void Table::GoTo(int64_t) {}
void Table::Skip(int64_t) {}
void Table::CreateIndex(std::string_view, std::string_view, bool) {}
void Table::ClearIndexes() {}
bool Table::HasIndex() const { return !indexes_.empty(); }
void Table::Seek(std::string_view) {}
void Table::Flush() {}
void Table::Load(int64_t) {}
void Table::SetEndPosition() {}
void Table::WriteHeader() {}

}  // namespace lumbrak
