#include "import/csau.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "runtime/field_lookup.h"
#include "base/values.h"
#include "catalogue/folder_names.h"

namespace lumbrak {

namespace {

// The lists of a name table are named after its index, whose walk they
// stand for.
const std::string kAfSortName = IndexFile(kFullNameIndex);
const std::string kAuSortName = IndexFile(kShortNameIndex);

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

uint64_t Fnv(uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= kFnvPrime;
  }
  return h;
}

uint64_t FnvLength(uint64_t h, uint64_t n) {
  for (int i = 0; i < 8; ++i) {
    h ^= (n >> (8 * i)) & 0xFF;
    h *= kFnvPrime;
  }
  return h;
}

// Spreads the bits so that texts differing only at the end land far apart.
uint64_t Finish(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

uint64_t HashGroup(std::string_view group) {
  return Finish(FnvLength(Fnv(kFnvOffset, group), group.size()));
}

uint64_t HashGroupAndNr(std::string_view group, std::string_view nr) {
  uint64_t h = FnvLength(Fnv(kFnvOffset, group), group.size());
  return Finish(FnvLength(Fnv(h, nr), nr.size() + 1));
}

constexpr int64_t kNoStop = std::numeric_limits<int64_t>::max();

// The lists are indexes whose key is an 8-byte hash, most significant byte
// first, so that the key's byte order is the hash's numeric order; equal
// hashes keep their rows in record order.
constexpr int kHashBytes = 8;
constexpr const char* kHashField = "H";

std::unique_ptr<Index> NewHashIndex(std::string_view sort_name,
                                    size_t resident_bytes, ErrorPath* errors,
                                    uint64_t expected) {
  const std::vector<FieldDef> fields = {
      FieldDef{kHashField, 'C', kHashBytes, 0, 0}};
  KeyExpr::Problem problem = KeyExpr::Problem::kNone;
  std::optional<KeyExpr> expr = KeyExpr::Parse(kHashField, fields, &problem);
  auto index = std::make_unique<Index>(std::string(sort_name),
                                       std::move(*expr), /*unique=*/false,
                                       errors);
  index->SetResidentBytes(resident_bytes);
  index->BuildBegin(expected);
  return index;
}

// The entry of (hash, recno): made from a record image that holds only the
// hash, so the index lays out the record number as it always does.
void MakeHashEntry(const Index& index, uint64_t hash, uint32_t recno,
                   char* out) {
  char image[1 + kHashBytes];
  image[0] = ' ';  // the delete flag
  for (int i = 0; i < kHashBytes; ++i) {
    image[1 + i] = static_cast<char>(hash >> (8 * (kHashBytes - 1 - i)));
  }
  index.MakeEntry(image, recno, out);
}

// Calls f(recno) for the rows of `hash` in record order until f says stop.
template <typename F>
void ForEachRow(const Index& index, uint64_t hash, F f) {
  char probe[kHashBytes + 4];
  MakeHashEntry(index, hash, 0, probe);
  const std::string_view key(probe, kHashBytes);
  for (Index::Cursor c = index.LowerBound(probe);
       !index.AtEnd(c) && index.Key(c) == key; index.Advance(c, 1)) {
    if (!f(static_cast<int64_t>(index.RecNo(c)))) return;
  }
}

}  // namespace

std::string NameGroups::GroupOf(std::string_view au) const {
  std::string_view t = RTrimView(au);
  return upper_ ? Upper(t) : std::string(t);
}

void NameGroups::Build(Table& table, int nr_field, int au_field, bool upper,
                       std::string_view sort_name, size_t resident_bytes) {
  upper_ = upper;
  nr_field_ = nr_field;
  au_field_ = au_field;
  const int64_t count = table.RecCount();
  by_name_and_nr_ = NewHashIndex(sort_name, resident_bytes, &table.errors(),
                                 static_cast<uint64_t>(count));
  stops_ = NewHashIndex(sort_name, resident_bytes, &table.errors(), 0);
  std::vector<char> entry(static_cast<size_t>(kHashBytes + 4));
  for (int64_t r = 1; r <= count; ++r) {
    table.GoTo(r);
    const std::string_view au = RTrimView(table.Raw(au_field_));
    const std::string group = GroupOf(au);
    const auto recno = static_cast<uint32_t>(r);
    MakeHashEntry(*by_name_and_nr_,
                  HashGroupAndNr(group, RTrimView(table.Raw(nr_field_))),
                  recno, entry.data());
    by_name_and_nr_->BuildAdd(entry.data());
    if (!ExactMatch(au, group)) {
      MakeHashEntry(*stops_, HashGroup(group), recno, entry.data());
      stops_->BuildAdd(entry.data());
    }
  }
  by_name_and_nr_->BuildFinish();
  stops_->BuildFinish();
  built_ = true;
}

int64_t NameGroups::StopOf(Table& table, std::string_view group) const {
  int64_t stop = kNoStop;
  ForEachRow(*stops_, HashGroup(group), [&](int64_t recno) {
    table.GoTo(recno);
    if (GroupOf(table.Raw(au_field_)) != group) return true;
    stop = recno;
    return false;
  });
  return stop;
}

std::vector<int64_t> NameGroups::Rows(Table& table, std::string_view group,
                                      std::string_view nr) const {
  std::vector<int64_t> rows;
  const int64_t stop = stops_->size() == 0 ? kNoStop : StopOf(table, group);
  ForEachRow(*by_name_and_nr_, HashGroupAndNr(group, nr), [&](int64_t recno) {
    if (recno >= stop) return false;
    table.GoTo(recno);
    // Equal hashes of different texts are told apart here.
    const std::string_view au = RTrimView(table.Raw(au_field_));
    if (GroupOf(au) == group && ExactMatch(au, group) &&
        ExactMatch(RTrimView(table.Raw(nr_field_)), nr)) {
      rows.push_back(recno);
    }
    return true;
  });
  return rows;
}

std::string ShortName(std::string_view name) {
  const std::string t = Upper(RTrimView(name));
  // One rule for both cases: FirstPos is 0 when there is no ", ".
  return Left(t, FirstPos(", ", t) + 3);
}

Csau::Csau(Runtime& rt, CsauTables tables) : rt_(rt), areas_(tables) {
  rt_.Select(areas_.csau_area);
  csau_ = &rt_.table();
  csau_nr_ = RequireField(rt_, "nr");
  csau_afnr_ = RequireField(rt_, "afnr");
  csau_csnr_ = RequireField(rt_, "csnr");
  OpenNameTable(areas_.af_area, /*upper=*/false, kAfSortName, &af_);
  OpenNameTable(areas_.au_area, /*upper=*/true, kAuSortName, &au_);
}

void Csau::OpenNameTable(int area, bool upper, std::string_view sort_name,
                         NameTable* t) {
  rt_.Select(area);
  t->table = &rt_.table();
  t->nr = RequireField(rt_, "nr");
  t->au = RequireField(rt_, "au");
  t->aunr = RequireField(rt_, "aunr");
  t->upper = upper;
  t->sort_name = sort_name;
}

void Csau::Link(std::string_view author_list, std::string_view article,
                int64_t address) {
  LUMBRAK_PROCEDURE(rt_, "CSAU");
  // The list without its first character (the "["), each name ended by ";".
  std::string list = Substr(author_list, 2);
  list += ';';
  const std::string article_trimmed = RTrim(article);
  const std::string_view rest_all(list);
  size_t from = 0;
  for (;;) {
    const size_t semicolon = rest_all.find(';', from);
    if (semicolon == std::string_view::npos) break;
    const std::string_view name =
        LTrimView(rest_all.substr(from, semicolon - from));
    LinkName(name, article_trimmed, article, address);
    from = semicolon + 1;
  }
}

Csau::Source Csau::SourceOf(std::string_view name) {
  if (auto it = sources_.find(name); it != sources_.end()) return it->second;
  Source source = Source::kNone;
  Table& af = *af_.table;
  af.Seek(name);
  if (af.Found()) {
    // A key that only begins with the name links nothing, and the name is
    // not sought again in au.
    if (ExactMatch(RTrimView(af.Raw(af_.au)), RTrimView(name))) {
      source = Source::kAf;
    }
  } else {
    Table& au = *au_.table;
    const std::string key = ShortName(name);
    au.Seek(key);
    if (!au.Eof() && ExactMatch(RTrimView(au.Raw(au_.au)), RTrimView(key))) {
      source = Source::kAu;
    }
  }
  if (sources_.size() >= kRememberedNames) sources_.clear();
  sources_.emplace(name, source);
  return source;
}

void Csau::LinkName(std::string_view name, std::string_view article_trimmed,
                    std::string_view article, int64_t address) {
  switch (SourceOf(name)) {
    case Source::kNone:
      return;
    case Source::kAf:
      LinkRows(af_, RTrimView(name), article_trimmed, article, address);
      return;
    case Source::kAu: {
      const std::string key = ShortName(name);
      LinkRows(au_, RTrimView(key), article_trimmed, article, address);
      return;
    }
  }
}

void Csau::LinkRows(NameTable& t, std::string_view key,
                    std::string_view article_trimmed, std::string_view article,
                    int64_t address) {
  Table& lookup = *t.table;
  if (!t.groups.built()) {
    t.groups.Build(lookup, t.nr, t.au, t.upper, t.sort_name, group_bytes_);
  }
  for (int64_t r : t.groups.Rows(lookup, key, article_trimmed)) {
    lookup.GoTo(r);
    const Number position = lookup.GetNumber(t.aunr);
    csau_->AppendBlank();
    csau_->PutNumber(csau_csnr_, Number::Integer(address));
    csau_->PutNumber(csau_afnr_, position);
    csau_->PutText(csau_nr_, article);
  }
}

}  // namespace lumbrak
