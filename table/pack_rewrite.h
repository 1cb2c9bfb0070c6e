// The files of a pack: the records of a table that are not marked deleted,
// with their memo texts, written into new files beside the table's and put
// in place by the protocol of pack_files.h. On every way out before the
// renames the new files are removed, so a pack that fails leaves the table
// and its memo file as they were.
#ifndef LUMBRAK_TABLE_PACK_REWRITE_H_
#define LUMBRAK_TABLE_PACK_REWRITE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "table/dbf_layout.h"
#include "table/memo_file.h"
#include "table/page_file.h"

namespace lumbrak {

// What the pack reads of the open table.
struct PackSource {
  const std::string& file_name;  // "core.dbf"
  PageFile& file;
  MemoFile* memo;  // null for a table without memo file
  const std::vector<FieldDef>& fields;
  const uint8_t* header;  // the table's dbf::kHeaderSize header bytes
  int header_length;
  int record_length;
  int64_t count;
  size_t cache_pages;  // of the new table file's page cache
  // Hears each record the new file gets, as written, in record order: for
  // index builds that need not read the packed file back. May be empty.
  std::function<void(const char* image)> kept = nullptr;
};

// What the table takes over from a pack that succeeded.
struct PackedFiles {
  std::unique_ptr<PageFile> file;  // held exclusively since it was made
  std::unique_ptr<MemoFile> memo;  // null for a table without memo file
  int64_t count = 0;
  // Written anew (count and today's date) only when the count changed.
  uint8_t header[dbf::kHeaderSize] = {};
};

// Packs `source` into new files and puts them in place. False after a
// failure, reported through `errors` as the table's own ("DBFNTX").
bool RewritePacked(const PackSource& source, ErrorPath& errors,
                   PackedFiles* packed);

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_PACK_REWRITE_H_
