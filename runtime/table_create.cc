#include "runtime/table_create.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "table/dbf_layout.h"
#include "base/error.h"
#include "base/file_name.h"
#include "table/table.h"
#include "base/values.h"

namespace lumbrak {
namespace {

// Limits of the descriptor and header bytes.
using dbf::kMaxCharWidth;
using dbf::kMaxDecimals;
using dbf::kMaxNumericWidth;
using dbf::kMaxRecordLength;
using dbf::kMemoWidth;
// A memo field keeps a width of 4 when that is given; any other width
// becomes kMemoWidth.
constexpr int kShortMemoWidth = 4;
// FIELD_LEN of a structure-extended table holds the low byte of a wide
// character width, FIELD_DEC its high byte.
constexpr int kWidthByte = 256;

// The four fields of a structure-extended table.
constexpr const char* kFieldName = "FIELD_NAME";
constexpr const char* kFieldType = "FIELD_TYPE";
constexpr const char* kFieldLen = "FIELD_LEN";
constexpr const char* kFieldDec = "FIELD_DEC";

FieldDef Field(const char* name, char type, int width) {
  FieldDef f;
  f.name = name;
  f.type = type;
  f.width = width;
  return f;
}

// Offsets after the delete flag, in field order.
void SetOffsets(std::vector<FieldDef>& fields) {
  int offset = 0;
  for (FieldDef& f : fields) {
    f.offset = offset;
    offset += f.width;
  }
}

std::vector<FieldDef> StructExtFields() {
  std::vector<FieldDef> fields = {
      Field(kFieldName, 'C', 10),
      Field(kFieldType, 'C', 1),
      Field(kFieldLen, 'N', 3),
      Field(kFieldDec, 'N', 3),
  };
  SetOffsets(fields);
  return fields;
}

// A field list the table layer cannot store. Allows only "Quit"; when the
// path returns anyway, the caller gives up.
void ReportArgumentError(Runtime& rt, std::string_view name) {
  rt.Report(MakeReport(kTableSubsystem, errc::kArgument, errc::kArgumentError,
                       WithDefaultExtension(name, ".dbf")));
}

// The whole part of a width or decimals entry. Values far outside the
// limits are clamped so that they are rejected as such.
int64_t WholeValue(const Number& n) {
  if (n.is_integer) return n.i;
  if (n.d < 0) return 0;
  if (!(n.d < 1e9)) return kMaxRecordLength + 1;
  return static_cast<int64_t>(n.d);
}

// Builds the field list of the table described by the structure-extended
// table `src` (every record from record 1 on, marked ones included). Returns
// false when an entry cannot be stored.
bool ReadDefinitions(Table& src, std::vector<FieldDef>& out) {
  const int name_col = src.FieldIndex(kFieldName);
  const int type_col = src.FieldIndex(kFieldType);
  const int len_col = src.FieldIndex(kFieldLen);
  const int dec_col = src.FieldIndex(kFieldDec);
  if (name_col < 0 || type_col < 0 || len_col < 0 || dec_col < 0) return false;
  if (src.fields()[len_col].type != 'N' || src.fields()[dec_col].type != 'N')
    return false;

  out.clear();
  int64_t record_length = 1;
  for (int64_t rec = 1; rec <= src.RecCount(); ++rec) {
    src.GoTo(rec);
    FieldDef f;
    f.name = Upper(RTrim(LTrimView(src.Raw(name_col))));
    std::string_view type = src.Raw(type_col);
    f.type = type.empty() ? ' ' : Upper(type.substr(0, 1))[0];
    int64_t width = WholeValue(src.GetNumber(len_col));
    int64_t decimals = WholeValue(src.GetNumber(dec_col));
    if (width < 0) width = 0;
    if (decimals < 0) decimals = 0;
    switch (f.type) {
      case 'C':
        // A character width above 255 is kept as low byte and high byte.
        width += decimals * kWidthByte;
        decimals = 0;
        if (width > kMaxCharWidth) return false;
        break;
      case 'N':
        if (width > kMaxNumericWidth || decimals > kMaxDecimals) return false;
        break;
      case 'M':
        width = width == kShortMemoWidth ? kShortMemoWidth : kMemoWidth;
        decimals = 0;
        break;
      default:
        return false;
    }
    if (f.name.empty() || width == 0) return false;
    f.width = static_cast<int>(width);
    f.decimals = static_cast<int>(decimals);
    record_length += width;
    if (record_length > kMaxRecordLength) return false;
    out.push_back(std::move(f));
  }
  if (out.empty()) return false;
  const int64_t header_length =
      dbf::kHeaderSize +
      dbf::kDescriptorSize * static_cast<int64_t>(out.size()) +
      dbf::kHeaderTailSize;
  if (header_length > dbf::kMaxHeaderLength) return false;
  SetOffsets(out);
  return true;
}

// Creates `name` with `fields` and puts it into the current work area, whose
// table has already been closed. After "Default" the area stays empty.
void CreateInCurrentArea(Runtime& rt, std::string_view name,
                         const std::vector<FieldDef>& fields) {
  std::unique_ptr<Table> t = rt.CreateTable(name, fields);
  if (t) rt.Adopt(std::move(t));
}

}  // namespace

void CreateStructExtended(Runtime& rt, std::string_view name) {
  rt.CloseArea();
  CreateInCurrentArea(rt, name, StructExtFields());
}

void CreateFrom(Runtime& rt, std::string_view name, std::string_view source) {
  rt.CloseArea();
  rt.Use(source);
  Table* src = rt.Area(rt.selected());
  if (!src) return;  // the open was given up; the area stays empty
  std::vector<FieldDef> fields;
  const bool ok = ReadDefinitions(*src, fields);
  rt.CloseArea();
  if (!ok) {
    ReportArgumentError(rt, name);
    return;
  }
  CreateInCurrentArea(rt, name, fields);
}

void CopyStructure(Runtime& rt, std::string_view name) {
  Table& src = rt.table();
  std::unique_ptr<Table> dst = rt.CreateTable(name, src.fields());
  if (dst) dst->Close();
}

void CopyStructureExtended(Runtime& rt, std::string_view name) {
  Table* src = rt.Area(rt.selected());
  if (!src) return;
  const std::vector<FieldDef>& fields = src->fields();
  std::unique_ptr<Table> dst = rt.CreateTable(name, StructExtFields());
  if (!dst) return;
  const int name_col = dst->FieldIndex(kFieldName);
  const int type_col = dst->FieldIndex(kFieldType);
  const int len_col = dst->FieldIndex(kFieldLen);
  const int dec_col = dst->FieldIndex(kFieldDec);
  for (const FieldDef& f : fields) {
    int len = f.width;
    int dec = f.decimals;
    if (f.type == 'C' && f.width >= kWidthByte) {
      len = f.width % kWidthByte;
      dec = f.width / kWidthByte;
    }
    dst->AppendBlank();
    dst->PutText(name_col, Upper(f.name));
    dst->PutText(type_col, std::string(1, f.type));
    dst->PutNumber(len_col, Number::Integer(len));
    dst->PutNumber(dec_col, Number::Integer(dec));
  }
  dst->Close();
}

void CopyTable(Runtime& rt, std::string_view name) {
  Table& src = rt.table();
  std::unique_ptr<Table> dst = rt.CreateTable(name, src.fields());
  if (!dst) return;
  const std::vector<FieldDef>& fields = src.fields();
  std::vector<int> memo_cols;
  for (int i = 0; i < static_cast<int>(fields.size()); ++i)
    if (fields[i].type == 'M') memo_cols.push_back(i);

  std::string image;
  for (src.GoTop(); !src.Eof(); src.Skip()) {
    dst->AppendBlank();
    if (memo_cols.empty()) {
      // Same fields, no memo: the record as it stands, delete flag included.
      dst->PutRecordImage(src.RecordImage());
    } else {
      // The memo references point into the source's memo file; the texts
      // are stored again so that they land in the new one.
      image.assign(src.RecordImage());
      for (int col : memo_cols) {
        const FieldDef& f = fields[col];
        image.replace(1 + f.offset, f.width, f.width, ' ');
      }
      dst->PutRecordImage(image);
      for (int col : memo_cols) {
        std::string text = src.GetMemo(col);
        if (!text.empty()) dst->PutMemo(col, text);
      }
    }
    if (src.Deleted() && !dst->Deleted()) dst->Delete();
  }
  dst->Close();
}

}  // namespace lumbrak
