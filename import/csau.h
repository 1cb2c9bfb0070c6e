// CSAU: links the bracketed author list of one address to the positions of
// those authors in the article's author list, one csau row per match.
//
// A name is looked up in af (full names, index "au8" on au) and, when af has
// no key beginning with it, in au by its short form in capitals (index "au9"
// on upper(au)). The links are those of a walk that starts at the sought key
// and goes on in index order while the row's name (right-trimmed) is exactly
// the key, taking the rows of the current article. Such a walk passes every
// row of that name in all articles; NameGroups yields the same rows in the
// same order while touching only the current article's rows, so a common
// name costs no more than a rare one.
#ifndef LUMBRAK_IMPORT_CSAU_H_
#define LUMBRAK_IMPORT_CSAU_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "table/index.h"
#include "runtime/runtime.h"
#include "table/table.h"

namespace lumbrak {

// The rows of a name table (fields nr, au, aunr) grouped by name and article
// number. The group of a row is its au, right-trimmed (in capitals when
// `upper` is set, as in an index on upper(au)). In index order the rows of a
// group stand together in record order; a walk from the group's first row
// comparing the stored au with the group's text stops at the first row whose
// stored au differs (a name not in capitals, for an upper-case group).
class NameGroups {
 public:
  // Memory for each of the two sorted lists; beyond it they are read
  // through the disk like any large index.
  static constexpr size_t kResidentBytes = 32 * 1024 * 1024;

  // Reads every record of `table`, whose fields nr and au are at the given
  // positions. The record pointer is left anywhere. `sort_name` names the
  // temporary file of lists that outgrow `resident_bytes`, and errors.
  void Build(Table& table, int nr_field, int au_field, bool upper,
             std::string_view sort_name,
             size_t resident_bytes = kResidentBytes);
  bool built() const { return built_; }

  // The record numbers, in record order, of the rows of group `group` whose
  // right-trimmed nr is exactly `nr` and that a walk from the group's first
  // row reaches. Moves the table's record pointer.
  std::vector<int64_t> Rows(Table& table, std::string_view group,
                            std::string_view nr) const;

 private:
  std::string GroupOf(std::string_view au) const;
  // Recno of the group's first row that a walk stops at; INT64_MAX if none.
  int64_t StopOf(Table& table, std::string_view group) const;

  bool built_ = false;
  bool upper_ = false;
  int nr_field_ = 0;
  int au_field_ = 0;
  // (hash, record number) pairs in the order of an index on the hash: the
  // index's external sort and block budget keep a name table of any size
  // within the same memory.
  std::unique_ptr<Index> by_name_and_nr_;  // hash of (group, nr)
  std::unique_ptr<Index> stops_;  // rows a walk stops at: hash of group
};

// The short form under which a name is sought in au: right-trimmed, in
// capitals, its first (position of the first ", " + 3) characters, the
// position counted from 1 and 0 without a ", ". So it ends two characters
// after the ", " ("Abel, Karl" gives "ABEL, KA"), and a name without one
// keeps its first three characters ("Abel,Karl" gives "ABE").
std::string ShortName(std::string_view name);

// The tables CSAU works on, open in the address stage's work areas.
struct CsauTables {
  int csau_area = 3;
  int af_area = 8;  // af with its controlling index "au8"
  int au_area = 9;  // au with its controlling index "au9"
};

class Csau {
 public:
  // Each name table is read once, when a name is first found in it.
  Csau(Runtime& rt, CsauTables tables);

  // Tests make the grouped name lists small enough to go to the disk.
  void SetGroupMemoryForTesting(size_t bytes) { group_bytes_ = bytes; }

  // CSAU for one address: `author_list` is the text before the address's
  // first "]" (normally beginning with "["), `article` the article number,
  // `address` the address number.
  void Link(std::string_view author_list, std::string_view article,
            int64_t address);

 private:
  // Where a name's links come from: its row in af, its short form's in au,
  // or nowhere. Neither table changes while addresses are linked, so the
  // answer stays the same and each name is sought once (up to a number of
  // names remembered at a time).
  enum class Source : uint8_t { kNone, kAf, kAu };
  static constexpr size_t kRememberedNames = 64 * 1024;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const {
      return std::hash<std::string_view>()(s);
    }
  };
  // A name table (af or au) with its fields, and its rows grouped once a
  // name is first found in it.
  struct NameTable {
    Table* table = nullptr;
    int nr = 0, au = 0, aunr = 0;
    bool upper = false;  // grouped by name in capitals
    std::string_view sort_name;
    NameGroups groups;
  };
  void OpenNameTable(int area, bool upper, std::string_view sort_name,
                     NameTable* t);
  Source SourceOf(std::string_view name);
  void LinkName(std::string_view name, std::string_view article_trimmed,
                std::string_view article, int64_t address);
  // One csau row for each row of group `key` in `t` that belongs to the
  // article.
  void LinkRows(NameTable& t, std::string_view key,
                std::string_view article_trimmed, std::string_view article,
                int64_t address);

  Runtime& rt_;
  CsauTables areas_;
  Table* csau_ = nullptr;
  int csau_nr_ = 0, csau_afnr_ = 0, csau_csnr_ = 0;
  NameTable af_;
  NameTable au_;
  size_t group_bytes_ = NameGroups::kResidentBytes;
  std::unordered_map<std::string, Source, NameHash, std::equal_to<>>
      sources_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_CSAU_H_
