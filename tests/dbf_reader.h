// A small reader of dBASE files for end-to-end tests, written from the file
// layout alone so that it checks the table layer's files from outside.
#ifndef LUMBRAK_TESTS_DBF_READER_H_
#define LUMBRAK_TESTS_DBF_READER_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_util.h"

namespace lumbrak::testing {

struct DbfFile {
  struct Field {
    std::string name;  // as stored, upper case
    char type = 0;
    int width = 0;
    int offset = 0;  // in the record, after the delete flag
  };
  uint32_t header_count = 0;  // record count written in the header
  bool ends_with_eof_byte = false;
  std::vector<Field> fields;
  std::vector<std::string> records;  // whole images, delete flag first

  int64_t count() const { return static_cast<int64_t>(records.size()); }
  int FieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name.size() != name.size()) continue;
      bool same = true;
      for (size_t k = 0; k < name.size() && same; ++k) {
        char c = name[k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        same = fields[i].name[k] == c;
      }
      if (same) return static_cast<int>(i);
    }
    throw std::out_of_range("no field " + std::string(name));
  }
  // The stored bytes of a field, full width.
  std::string Raw(int64_t record, std::string_view name) const {
    const Field& f = fields[static_cast<size_t>(FieldIndex(name))];
    return records[static_cast<size_t>(record)].substr(
        static_cast<size_t>(f.offset + 1), static_cast<size_t>(f.width));
  }
  // Character fields without trailing blanks, numeric ones without the
  // leading blanks (so an empty numeric field gives "").
  std::string Value(int64_t record, std::string_view name) const {
    std::string v = Raw(record, name);
    const Field& f = fields[static_cast<size_t>(FieldIndex(name))];
    if (f.type == 'N') {
      size_t i = v.find_first_not_of(' ');
      return i == std::string::npos ? "" : v.substr(i);
    }
    size_t end = v.find_last_not_of(' ');
    return end == std::string::npos ? "" : v.substr(0, end + 1);
  }
  bool Deleted(int64_t record) const {
    return records[static_cast<size_t>(record)][0] == '*';
  }
};

// `bytes` are a table file's; `name` says which, in errors.
inline DbfFile ParseDbf(const std::string& bytes, const std::string& name) {
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1]))
               << 8;
  };
  if (bytes.size() < 34) throw std::runtime_error("short dbf: " + name);
  DbfFile f;
  f.header_count = u16(4) | u16(6) << 16;
  const size_t header_length = u16(8);
  const size_t record_length = u16(10);
  int offset = 0;
  for (size_t at = 32; at + 32 <= header_length && bytes[at] != '\r';
       at += 32) {
    DbfFile::Field field;
    field.name = std::string(bytes.c_str() + at);  // up to the first NUL
    field.type = bytes[at + 11];
    field.width = static_cast<unsigned char>(bytes[at + 16]);
    if (field.type == 'C')
      field.width += 256 * static_cast<unsigned char>(bytes[at + 17]);
    field.offset = offset;
    offset += field.width;
    f.fields.push_back(field);
  }
  if (record_length != static_cast<size_t>(offset) + 1)
    throw std::runtime_error("record length mismatch: " + name);
  const size_t body = bytes.size() - header_length;
  const size_t n = body / record_length;
  for (size_t i = 0; i < n; ++i)
    f.records.push_back(
        bytes.substr(header_length + i * record_length, record_length));
  f.ends_with_eof_byte = body % record_length == 1 && bytes.back() == '\x1a';
  return f;
}

inline DbfFile ReadDbf(const std::string& path) {
  return ParseDbf(ReadFile(path), path);
}

inline unsigned Le(const std::string& s, size_t at, int bytes) {
  unsigned v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// An empty table file (its bytes) as the table layer must have written it:
// the header
// fields that do not depend on the date, then one "NAME T width dec" per
// descriptor with every other descriptor byte zero, then 0x0D 0x00 0x1A.
inline std::string DescribeEmptyTableBytes(const std::string& b) {
  if (b.size() < 35) return "short file";
  std::string out = "version " + std::to_string(Le(b, 0, 1)) + ", count " +
                    std::to_string(Le(b, 4, 4)) + ", header " +
                    std::to_string(Le(b, 8, 2)) + ", record " +
                    std::to_string(Le(b, 10, 2)) + ":";
  for (size_t i = 12; i < 32; ++i)
    if (b[i] != 0) out += " reserved byte set";
  size_t at = 32;
  for (; at + 32 < b.size() && b[at] != 0x0D; at += 32) {
    std::string name = b.substr(at, 11);
    name = name.substr(0, name.find('\0'));
    out += " " + name + " " + b[at + 11] + " " +
           std::to_string(Le(b, at + 16, 1)) + " " +
           std::to_string(Le(b, at + 17, 1));
    for (size_t i = at + name.size(); i < at + 32; ++i)
      if (i != at + 11 && i != at + 16 && i != at + 17 && b[i] != 0)
        out += " (stray byte)";
  }
  if (b.substr(at) != std::string("\x0D\x00\x1A", 3)) out += " bad tail";
  return out;
}

inline std::string DescribeEmptyTable(const std::string& file) {
  return DescribeEmptyTableBytes(ReadFile(file));
}

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_DBF_READER_H_
