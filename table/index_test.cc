#include "table/index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "table/table.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/field_defs.h"
#include "tests/recording_error_path.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::Fault;
using testing::FaultInjectingFileSystem;
using testing::Field;
using testing::FsCall;
using testing::FsCallName;
using testing::ReadFile;
using testing::RecordingErrorPath;
using testing::TempDir;

// --- the index on its own: blocks, cursors, upkeep against a reference ---

std::vector<FieldDef> KeyFields(int width) {
  FieldDef f = Field("k", 'C', width);
  f.offset = 0;
  return {f};
}

Index MakeIndex(int width, bool unique, const std::string& path = "x.ntx",
                ErrorPath* errors = nullptr) {
  KeyExpr::Problem problem;
  std::optional<KeyExpr> expr = KeyExpr::Parse("k", KeyFields(width), &problem);
  return Index(path, std::move(*expr), unique, errors);
}

// Where an index keeps its blocks: all in memory, or only four of them with
// the others in the temporary file beside the index file.
struct Memory {
  const char* name;
  size_t resident_blocks;  // 0: the default budget
};
const Memory kMemories[] = {{"in memory", 0}, {"mostly on disk", 4}};

void Limit(Index& index, const Memory& memory) {
  if (memory.resident_blocks > 0) {
    index.SetResidentBlocksForTesting(memory.resident_blocks);
  }
}

// The entry of a record whose key field holds `key`.
std::string Entry(const Index& index, const std::string& key, uint32_t recno) {
  std::string image = " " + key;
  image.resize(1 + static_cast<size_t>(index.key_length()), ' ');
  std::string entry(static_cast<size_t>(index.entry_size()), '\0');
  index.MakeEntry(image.data(), recno, entry.data());
  return entry;
}

std::vector<std::pair<std::string, uint32_t>> Walk(const Index& index) {
  std::vector<std::pair<std::string, uint32_t>> out;
  Index::Cursor c = index.Begin();
  if (index.size() == 0) return out;
  do {
    out.emplace_back(std::string(index.Key(c)), index.RecNo(c));
  } while (index.Advance(c, 1));
  return out;
}

void CheckUpkeepAgainstReference(Index& index) {
  // Many inserts and removals over few distinct keys, so blocks split, empty
  // and equal keys pile up across block boundaries.
  std::set<std::pair<std::string, uint32_t>> reference;
  std::mt19937 rng(7);
  for (int step = 0; step < 60000; ++step) {
    std::string key = "k" + std::to_string(rng() % 50);
    key.resize(3, ' ');
    uint32_t recno = rng() % 4000 + 1;
    std::string entry = Entry(index, key, recno);
    if (rng() % 3 != 0) {
      if (reference.insert({key, recno}).second) {
        EXPECT_TRUE(index.Insert(entry.data()));
      }
    } else {
      EXPECT_EQ(index.Remove(entry.data()), reference.erase({key, recno}) == 1);
    }
  }
  std::vector<std::pair<std::string, uint32_t>> expected(reference.begin(),
                                                         reference.end());
  EXPECT_EQ(index.size(), expected.size());
  EXPECT_EQ(Walk(index), expected);

  // Long jumps forward and back land where the reference says.
  for (int64_t jump : {int64_t{1}, int64_t{999}, int64_t{2500}}) {
    Index::Cursor c = index.Begin();
    size_t at = 0;
    while (at + static_cast<size_t>(jump) < expected.size()) {
      ASSERT_TRUE(index.Advance(c, jump));
      at += static_cast<size_t>(jump);
      ASSERT_EQ(index.RecNo(c), expected[at].second);
    }
    EXPECT_FALSE(index.Advance(c, jump));
    EXPECT_TRUE(index.AtEnd(c));
    c = index.End();
    ASSERT_TRUE(index.Advance(c, -jump));
    EXPECT_EQ(index.RecNo(c), expected[expected.size() - jump].second);
    EXPECT_FALSE(index.Advance(c, -static_cast<int64_t>(expected.size())));
    EXPECT_EQ(index.RecNo(c), expected[0].second);
  }
}

TEST(IndexTest, UpkeepMatchesASortedReference) {
  for (const Memory& memory : kMemories) {
    SCOPED_TRACE(memory.name);
    TempDir dir;
    Index index = MakeIndex(3, false, dir.File("x.ntx"));
    Limit(index, memory);
    CheckUpkeepAgainstReference(index);
    EXPECT_EQ(index.blocks_for_testing().spilled(),
              memory.resident_blocks > 0);
    EXPECT_LE(index.blocks_for_testing().resident(),
              memory.resident_blocks > 0 ? memory.resident_blocks : SIZE_MAX);
  }
}

// Blocks that went to the disk: the temporary file lives beside the index
// file only while the index is open, and a failing read or write of it ends
// the run with a report that names the index file.
TEST(IndexTest, BlocksOnDiskLeaveNoFileAndReportFailures) {
  TempDir dir;
  const std::string path = dir.File("x.ntx");
  auto fill = [](Index& index) {
    index.BuildBegin(20'000);
    for (uint32_t r = 1; r <= 20'000; ++r) {
      index.BuildAdd(Entry(index, std::to_string(r % 977), r).data());
    }
    index.BuildFinish();
    Walk(index);  // reads the blocks back
  };
  auto folder = [&dir] {
    std::vector<std::string> names;
    PlatformFileSystem().ListFolder(dir.path(), &names);
    return names;
  };
  {
    Index index = MakeIndex(6, false, path);
    index.SetResidentBlocksForTesting(4);
    fill(index);
    EXPECT_TRUE(index.blocks_for_testing().spilled());
    EXPECT_EQ(folder().size(), 1u);  // the temporary file
    EXPECT_EQ(index.size(), 20'000u);
  }
  EXPECT_TRUE(folder().empty());

  // Blocks wait on the disk in a compact form: bytes changed under the
  // index are a read error, never entries made up from them.
  {
    RecordingErrorPath errors;
    Index index = MakeIndex(6, false, path, &errors);
    index.SetResidentBlocksForTesting(4);
    fill(index);
    ASSERT_EQ(folder().size(), 1u);
    const std::string spill = dir.File(folder()[0]);
    struct stat st {};
    ASSERT_EQ(stat(spill.c_str(), &st), 0);
    testing::WriteFile(spill, std::string(static_cast<size_t>(st.st_size), '\xff'));
    EXPECT_THROW(Walk(index), QuitRun);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].Message(),
              "Error DBFNTX/1010  Read error: " + path);
  }
  EXPECT_TRUE(folder().empty());

  for (FsCall call : {FsCall::kCreate, FsCall::kWrite, FsCall::kRead}) {
    SCOPED_TRACE(FsCallName(call));
    FaultInjectingFileSystem fs;
    ScopedFileSystem scope(fs);
    RecordingErrorPath errors;
    Fault fault;
    fault.call = call;
    fault.nth = 1;
    fault.error = EIO;
    fs.Inject(fault);
    Index index = MakeIndex(6, false, path, &errors);
    index.SetResidentBlocksForTesting(4);
    EXPECT_THROW(fill(index), QuitRun);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].Message(),
              std::string("Error DBFNTX/") +
                  (call == FsCall::kRead ? "1010  Read error: "
                                         : "1011  Write error: ") +
                  path);
    EXPECT_EQ(errors.reports[0].os_error, EIO);
  }
  EXPECT_TRUE(folder().empty());
}

TEST(IndexTest, BuildMergesRunsAndKeepsEqualKeysByRecordNumber) {
  // Sorted runs of about 1000 entries each, which the build merges.
  // On disk too, and in rounds of three runs at a time.
  const uint32_t n = 30'000;
  struct Case {
    bool unique;
    Memory memory;
    size_t merge_ways;  // 0: the default
  };
  const Case cases[] = {{false, kMemories[0], 0},
                        {true, kMemories[0], 0},
                        {false, kMemories[1], 3},
                        {true, kMemories[1], 3}};
  for (const Case& tc : cases) {
    const bool unique = tc.unique;
    SCOPED_TRACE(unique);
    SCOPED_TRACE(tc.memory.name);
    TempDir dir;
    Index index = MakeIndex(20, unique, dir.File("x.ntx"));
    Limit(index, tc.memory);
    if (tc.merge_ways > 0) index.SetMergeWaysForTesting(tc.merge_ways);
    index.SetRunBytesForTesting(1000 * 24);
    index.BuildBegin(n);
    std::vector<uint32_t> first(1000, 0);
    for (uint32_t r = 1; r <= n; ++r) {
      uint32_t k = (r * 7919u) % 1000;
      if (first[k] == 0) first[k] = r;
      char key[8];
      snprintf(key, sizeof key, "%03u", k);
      index.BuildAdd(Entry(index, key, r).data());
    }
    index.BuildFinish();
    EXPECT_EQ(index.size(), unique ? 1000u : n);
    Index::Cursor c = index.Begin();
    std::string last_key;
    uint32_t last_recno = 0;
    uint64_t seen = 0;
    do {
      std::string key(index.Key(c));
      uint32_t recno = index.RecNo(c);
      if (key == last_key) {
        ASSERT_LT(last_recno, recno);
      } else {
        ASSERT_LT(last_key, key);
        // A unique index keeps the lowest record number of each key.
        if (unique) {
          ASSERT_EQ(recno, first[std::stoul(key)]);
        }
      }
      last_key = key;
      last_recno = recno;
      ++seen;
    } while (index.Advance(c, 1));
    EXPECT_EQ(seen, index.size());
  }
}

// Keys that differ only in their last byte, or only in bytes 8 or 16 on,
// and many equal keys: the build orders them as a plain sort of (key bytes,
// record number) does, for key lengths on both sides of 8 and 16 bytes, in
// one run and merged from several.
TEST(IndexTest, BuildOrdersKeysOfEveryLengthByBytesThenRecordNumber) {
  struct Case {
    int width;
    size_t run_entries;  // 0: one run
  };
  const Case cases[] = {{1, 0},  {7, 0},  {8, 0},  {9, 0},  {15, 0},  {16, 0},
                        {17, 0}, {30, 0}, {48, 0}, {8, 97}, {17, 97}, {48, 97}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.width);
    SCOPED_TRACE(tc.run_entries);
    const size_t w = static_cast<size_t>(tc.width);
    Index index = MakeIndex(tc.width, false);
    if (tc.run_entries > 0) {
      index.SetRunBytesForTesting(tc.run_entries *
                                  static_cast<size_t>(index.entry_size()));
    }
    std::mt19937 rng(static_cast<uint32_t>(tc.width));
    const uint32_t n = 2000;
    std::vector<std::pair<std::string, uint32_t>> expected;
    index.BuildBegin(n);
    for (uint32_t r = 1; r <= n; ++r) {
      // A common stem; a few bytes at the 8- and 16-byte marks and at the
      // end vary, with high bytes among them.
      std::string key(w, 'A');
      for (size_t at : {size_t{7}, size_t{8}, size_t{15}, size_t{16}, w - 1}) {
        if (at < w) key[at] = "a \xe9Z"[rng() % 4];
      }
      expected.emplace_back(key, r);
      index.BuildAdd(Entry(index, key, r).data());
    }
    index.BuildFinish();
    std::sort(expected.begin(), expected.end(),
              [](const auto& a, const auto& b) {
                const int c =
                    std::memcmp(a.first.data(), b.first.data(), a.first.size());
                return c != 0 ? c < 0 : a.second < b.second;
              });
    EXPECT_EQ(Walk(index), expected);
  }
}

// Full runs are sorted on another thread while the build goes on. A build
// begun again, or an index dropped, while a run is being sorted keeps
// nothing of it and leaves nothing running.
TEST(IndexTest, ABuildBegunAgainOrDroppedMidRunKeepsNothingOfIt) {
  TempDir dir;
  const uint32_t n = 5000;
  auto add_runs = [&](Index& index, const char* prefix) {
    index.SetRunBytesForTesting(100 * static_cast<size_t>(index.entry_size()));
    index.BuildBegin(n);
    for (uint32_t r = 1; r <= n; ++r) {
      const std::string key = prefix + std::to_string((r * 7919u) % n);
      index.BuildAdd(Entry(index, key, r).data());
    }
  };
  {
    Index dropped = MakeIndex(12, false, dir.File("d.ntx"));
    add_runs(dropped, "a");
  }
  Index index = MakeIndex(12, false, dir.File("x.ntx"));
  add_runs(index, "a");
  add_runs(index, "b");
  index.BuildFinish();
  const auto walked = Walk(index);
  ASSERT_EQ(walked.size(), n);
  for (size_t i = 0; i < walked.size(); ++i) {
    ASSERT_EQ(walked[i].first[0], 'b') << i;
    if (i > 0) {
      ASSERT_LE(walked[i - 1], walked[i]);
    }
  }
}

// A unique build drops the repeats of a key within each sorted run before
// the run is stored, keeping the lowest record number of each key: runs of
// many records and few keys need no disk.
TEST(IndexTest, UniqueBuildStoresEachKeyOfARunOnce) {
  TempDir dir;
  Index index = MakeIndex(8, true, dir.File("x.ntx"));
  // Six runs of 5,000 entries (two blocks each) would not fit in eight
  // blocks; six runs of seven entries do.
  index.SetResidentBlocksForTesting(8);
  index.SetRunBytesForTesting(5000 * static_cast<size_t>(index.entry_size()));
  const uint32_t n = 30'000;
  index.BuildBegin(n);
  for (uint32_t r = 1; r <= n; ++r) {
    index.BuildAdd(Entry(index, "k" + std::to_string(r % 7), r).data());
  }
  index.BuildFinish();
  std::vector<std::pair<std::string, uint32_t>> expected;
  for (uint32_t k = 0; k < 7; ++k) {
    expected.emplace_back("k" + std::to_string(k) + "      ", k == 0 ? 7 : k);
  }
  EXPECT_EQ(Walk(index), expected);
  EXPECT_FALSE(index.blocks_for_testing().spilled());
}

// Records that come in about key order (the references of one article
// after another, each article's in any order) make sorted runs that meet
// only at their edges, an article now and then split between two runs. The
// merge moves the other blocks of each run as they stand: it reads and
// writes few of the blocks a merge entry by entry would, and the index is
// the one a plain sort gives. Inserts and removals then work on the moved
// blocks, some of them not full, as on any others.
TEST(IndexTest, RunsInKeyOrderMergeWithoutMovingTheirEntries) {
  TempDir dir;
  FaultInjectingFileSystem fs;
  ScopedFileSystem scope(fs);
  Index index = MakeIndex(12, false, dir.File("x.ntx"));
  index.SetResidentBlocksForTesting(4);
  // 16-byte entries, 2,048 to a block: ten runs of about ten blocks.
  const size_t run_entries = 20'000;
  index.SetRunBytesForTesting(run_entries *
                              static_cast<size_t>(index.entry_size()));
  const uint32_t n = 200'000;
  std::vector<std::pair<std::string, uint32_t>> expected;
  index.BuildBegin(n);
  for (uint32_t r = 1; r <= n; ++r) {
    // Articles of seven entries, their second halves falling: 20,000 is
    // no multiple of seven, so runs split articles.
    char key[16];
    snprintf(key, sizeof key, "%06u%06u", (r - 1) / 7, 7 - (r - 1) % 7);
    expected.emplace_back(key, r);
    index.BuildAdd(Entry(index, key, r).data());
  }
  const int reads_before = fs.count(FsCall::kRead);
  const int writes_before = fs.count(FsCall::kWrite);
  index.BuildFinish();
  // A merge entry by entry reads every block of the runs (97 of them) and
  // writes as many; here the last run is stored (about ten blocks) and the
  // merge reads the first block of each run and the blocks where runs meet.
  const int blocks = static_cast<int>(n / index.block_capacity());
  EXPECT_LE(fs.count(FsCall::kRead) - reads_before, blocks / 2);
  EXPECT_LE(fs.count(FsCall::kWrite) - writes_before, blocks / 2);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Walk(index), expected);

  for (uint32_t r = 1; r <= n; r += 97) {
    ASSERT_TRUE(index.Remove(Entry(index, expected[r].first,
                                   expected[r].second).data()));
  }
  for (uint32_t r = 1; r <= n; r += 97) {
    ASSERT_TRUE(index.Insert(Entry(index, expected[r].first,
                                   expected[r].second).data()));
  }
  EXPECT_EQ(Walk(index), expected);
}

TEST(IndexTest, UniqueBuildKeepsTheLowestRecordNumber) {
  Index index = MakeIndex(1, true);
  index.BuildBegin(4);
  const char* keys[] = {"B", "A", "B", "A"};
  for (uint32_t r = 1; r <= 4; ++r) {
    index.BuildAdd(Entry(index, keys[r - 1], r).data());
  }
  index.BuildFinish();
  std::vector<std::pair<std::string, uint32_t>> expected = {{"A", 2}, {"B", 1}};
  EXPECT_EQ(Walk(index), expected);
  // Upkeep does not take a key the index holds.
  EXPECT_FALSE(index.Insert(Entry(index, "A", 5).data()));
  EXPECT_TRUE(index.Insert(Entry(index, "C", 6).data()));
  EXPECT_EQ(index.size(), 3u);
}

TEST(IndexTest, SeekPrefix) {
  Index index = MakeIndex(4, false);
  index.BuildBegin(5);
  const char* keys[] = {"n12", "n1", "n120", "n2", "n12"};
  for (uint32_t r = 1; r <= 5; ++r) {
    index.BuildAdd(Entry(index, keys[r - 1], r).data());
  }
  index.BuildFinish();
  struct Case {
    std::string prefix;
    uint32_t recno;  // 0: not found
  };
  const Case cases[] = {
      {"", 2},    {"n", 2},  {"n12", 1}, {"n12 ", 1}, {"n120", 3},
      {"n13", 0}, {"n3", 0}, {"a", 0},   {"n2", 4},   {"n1  ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.prefix + "'");
    Index::Cursor at = index.SeekPrefix(c.prefix);
    if (c.recno == 0) {
      EXPECT_TRUE(index.AtEnd(at));
    } else {
      ASSERT_FALSE(index.AtEnd(at));
      EXPECT_EQ(index.RecNo(at), c.recno);
    }
  }
  Index empty = MakeIndex(4, false);
  EXPECT_TRUE(empty.AtEnd(empty.SeekPrefix("")));
}

// --- indexes of a table ---

class TableIndexTest : public ::testing::Test {
 protected:
  // A table "t" with nr C8, journalcr C6, au C10, py N4.
  std::unique_ptr<Table> Make(
      const std::vector<std::pair<std::string, std::string>>& rows) {
    auto t = Table::Create(dir_.File("t"),
                           {Field("nr", 'C', 8), Field("journalcr", 'C', 6),
                            Field("au", 'C', 10), Field("py", 'N', 4)},
                           errors_);
    EXPECT_NE(t, nullptr);
    for (const auto& [nr, j] : rows) {
      t->AppendBlank();
      t->PutText(0, nr);
      t->PutText(1, j);
    }
    return t;
  }

  // Record numbers from the current record to the end, by skip.
  static std::vector<int64_t> Order(Table& t) {
    std::vector<int64_t> out;
    while (!t.Eof()) {
      out.push_back(t.RecNo());
      t.Skip();
    }
    return out;
  }

  TempDir dir_;
  RecordingErrorPath errors_;
};

TEST_F(TableIndexTest, KeysSortAsBlankFilledTexts) {
  auto t = Make({{"n2", ""}, {"n10", ""}, {"n1", ""}});
  t->GoTo(2);
  t->CreateIndex(dir_.File("nr2"), "nr", false);
  // Right after creation the pointer stands on the first key.
  EXPECT_EQ(t->RecNo(), 3);
  EXPECT_EQ(Order(*t), (std::vector<int64_t>{3, 2, 1}));
  EXPECT_TRUE(testing::FileExists(dir_.File("nr2.ntx")));
  EXPECT_TRUE(errors_.reports.empty());
}

TEST_F(TableIndexTest, KeyExpressions) {
  auto t = Make({{"n2", "B"}, {"n1", "c"}, {"n1", "A"}, {"n10", "a"}});
  t->GoTo(1);
  t->PutText(2, "smith");
  t->GoTo(2);
  t->PutText(2, "Adams");
  t->GoTo(3);
  t->PutText(2, "SMITH");
  t->GoTo(4);
  t->PutText(2, "adams");
  struct Case {
    const char* expr;
    std::vector<int64_t> order;
  };
  const Case cases[] = {
      {"nr + journalcr", {3, 2, 4, 1}},
      {"NR+JOURNALCR", {3, 2, 4, 1}},
      {"journalcr", {3, 1, 4, 2}},
      {"upper(au)", {2, 4, 1, 3}},
      {"Upper( au )", {2, 4, 1, 3}},
      {"au", {2, 3, 4, 1}},
      {"upper(nr + journalcr)", {3, 2, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    t->CreateIndex(dir_.File("x"), c.expr, false);
    EXPECT_EQ(Order(*t), c.order);
  }
  EXPECT_TRUE(errors_.reports.empty());
}

TEST_F(TableIndexTest, BadKeyExpressions) {
  auto t = Make({{"n1", ""}});
  for (const char* expr : {"nosuch", "py", "lower(nr)", "nr +", "(nr)", ""}) {
    SCOPED_TRACE(expr);
    errors_.reports.clear();
    EXPECT_THROW(t->CreateIndex(dir_.File("x"), expr, false), QuitRun);
    ASSERT_EQ(errors_.reports.size(), 1u);
    EXPECT_EQ(errors_.reports[0].code, errc::kIndexKey);
    EXPECT_FALSE(t->HasIndex());
  }
}

TEST_F(TableIndexTest, UniqueIndexKeepsTheFirstRecordOfAKey) {
  auto t = Make({{"", "B"}, {"", "A"}, {"", "B"}, {"", "A"}});
  t->CreateIndex(dir_.File("j"), "journalcr", true);
  EXPECT_EQ(Order(*t), (std::vector<int64_t>{2, 1}));
  // Appended records enter only with a key the index does not hold yet.
  t->AppendBlank();
  t->PutText(1, "A");
  t->AppendBlank();
  t->PutText(1, "0");
  t->GoTop();
  EXPECT_EQ(Order(*t), (std::vector<int64_t>{6, 2, 1}));
  // A scan in its order sees only the records it holds.
  t->DeleteAll();
  t->ClearIndexes();
  std::vector<bool> deleted;
  for (t->GoTop(); !t->Eof(); t->Skip()) deleted.push_back(t->Deleted());
  EXPECT_EQ(deleted,
            (std::vector<bool>{true, true, false, false, false, true}));
}

TEST_F(TableIndexTest, Seek) {
  auto t = Make({{"n12", "x"},
                 {"n1", "x"},
                 {"n120", "x"},
                 {"n12", "y"},
                 {"n1200", "x"},
                 {"n2", "x"}});
  t->GoTo(4);
  t->Delete();
  t->CreateIndex(dir_.File("nr"), "nr", false);
  struct Case {
    const char* what;
    std::string text;
    bool found;
    int64_t recno;
  };
  const Case cases[] = {
      {"partial key, lowest record", "n12", true, 1},
      {"full length exact", "n12     ", true, 1},
      {"full length of a longer key", "n120    ", true, 3},
      {"longer than the key is cut", "n1200   zzz", true, 5},
      {"empty text finds the first key", "", true, 2},
      {"trailing blank counts", "n2 ", true, 6},
      {"no such key", "n3", false, 7},
      {"nothing after the last", "z", false, 7},
      {"nothing before the first", "a", false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t->GoTo(2);
    t->Seek(c.text);
    EXPECT_EQ(t->Found(), c.found);
    EXPECT_EQ(t->RecNo(), c.recno);
    EXPECT_EQ(t->Eof(), !c.found);
    if (!c.found) {
      EXPECT_EQ(t->Raw(0), std::string(8, ' '));
      EXPECT_EQ(t->Raw(1), std::string(6, ' '));
    }
  }
  // A partial seek, then skips walk on through longer keys; marked records
  // are found and walked like all others.
  t->Seek("n12");
  std::vector<std::string> walked;
  for (; !t->Eof(); t->Skip()) walked.push_back(RTrim(t->Raw(0)));
  EXPECT_EQ(walked,
            (std::vector<std::string>{"n12", "n12", "n120", "n1200", "n2"}));
  t->Seek("n12 ");
  t->Skip();
  EXPECT_EQ(t->RecNo(), 4);
  EXPECT_TRUE(t->Deleted());
  EXPECT_FALSE(t->Found());
}

TEST_F(TableIndexTest, SeekNeedsAnIndex) {
  auto t = Make({{"n1", ""}});
  EXPECT_THROW(t->Seek("n1"), QuitRun);
  ASSERT_EQ(errors_.reports.size(), 1u);
  EXPECT_EQ(errors_.reports[0].code, 1201);
  EXPECT_EQ(errors_.reports[0].description, "Workarea not indexed");
}

TEST_F(TableIndexTest, EmptyTable) {
  auto t = Make({});
  t->CreateIndex(dir_.File("nr"), "nr", false);
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->RecNo(), 1);
  t->Seek("");
  EXPECT_FALSE(t->Found());
  EXPECT_TRUE(t->Eof());
  t->Skip(-1);
  EXPECT_TRUE(t->Eof());
}

TEST_F(TableIndexTest, SkipInIndexOrder) {
  auto t = Make({{"c", ""}, {"a", ""}, {"d", ""}, {"b", ""}});
  t->CreateIndex(dir_.File("nr"), "nr", false);  // order 2, 4, 1, 3
  struct Step {
    const char* what;
    int64_t go;  // record to go to first, 0 for none
    int64_t skip;
    int64_t recno;
    bool eof, bof;
  };
  const Step steps[] = {
      {"forward", 4, 1, 1, false, false},
      {"two forward", 2, 2, 1, false, false},
      {"past the last key", 3, 1, 5, true, true},
      {"back from the end", 5, -1, 3, false, false},
      {"back", 1, -2, 2, false, false},
      {"before the first key", 4, -3, 2, false, true},
      {"far forward", 2, 100, 5, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    t->GoTo(s.go);
    t->Skip(s.skip);
    EXPECT_EQ(t->RecNo(), s.recno);
    EXPECT_EQ(t->Eof(), s.eof);
    EXPECT_EQ(t->Bof(), s.bof);
  }
  // Go top follows the index; clearing the indexes returns to record order
  // and leaves the pointer where it is.
  t->GoTop();
  EXPECT_EQ(t->RecNo(), 2);
  t->ClearIndexes();
  EXPECT_EQ(t->RecNo(), 2);
  EXPECT_FALSE(t->HasIndex());
  t->Skip();
  EXPECT_EQ(t->RecNo(), 3);
}

TEST_F(TableIndexTest, UpkeepOnStoreAndAppend) {
  auto t = Make({{"n5", ""}, {"n3", ""}, {"n7", ""}});
  t->CreateIndex(dir_.File("nr"), "nr", false);  // 2, 1, 3
  EXPECT_EQ(t->RecNo(), 2);
  t->PutText(0, "n9");  // record 2 moves to the end
  t->Skip();            // from its new place: the end position
  EXPECT_TRUE(t->Eof());
  t->GoTop();
  EXPECT_EQ(Order(*t), (std::vector<int64_t>{1, 3, 2}));
  t->AppendBlank();
  t->PutText(0, "n6");
  t->AppendBlank();  // a blank key sorts first
  t->GoTop();
  EXPECT_EQ(Order(*t), (std::vector<int64_t>{5, 1, 4, 3, 2}));
  t->Seek("n6");
  EXPECT_EQ(t->RecNo(), 4);
  // Deleting changes no key.
  t->Delete();
  t->GoTop();
  EXPECT_EQ(Order(*t), (std::vector<int64_t>{5, 1, 4, 3, 2}));
  // A store of a field outside the key leaves the order alone.
  t->GoTo(1);
  t->PutText(2, "Smith");
  t->Seek("n5");
  EXPECT_EQ(t->RecNo(), 1);
}

TEST_F(TableIndexTest, PackRebuildsTheIndex) {
  auto t = Make({{"n3", ""}, {"n1", ""}, {"n2", ""}, {"n0", ""}});
  t->CreateIndex(dir_.File("nr"), "nr", false);
  t->Seek("n1");
  t->Delete();
  t->Pack();
  EXPECT_EQ(t->RecCount(), 3);
  // Top in index order: n0 is now record 3.
  EXPECT_EQ(t->RecNo(), 3);
  EXPECT_EQ(Order(*t), (std::vector<int64_t>{3, 2, 1}));
  t->Seek("n2");
  EXPECT_EQ(t->RecNo(), 2);
}

TEST_F(TableIndexTest, IndexFileReplacedAndWrittenAfterUpkeep) {
  auto t = Make({{"n2", ""}, {"n1", ""}});
  t->CreateIndex(dir_.File("nr"), "nr", false);
  std::string first = ReadFile(dir_.File("nr.ntx"));
  EXPECT_EQ(first.substr(0, 8), "LBKNTX01");
  EXPECT_EQ(first.size(), 22u + 2 + 2 * 12);
  // Key n1 (record 2) first.
  EXPECT_EQ(first.substr(24, 12), std::string("n1      \x02\0\0\0", 12));
  t->CreateIndex(dir_.File("nr.ntx"), "journalcr", false);
  EXPECT_EQ(ReadFile(dir_.File("nr.ntx")).size(), 22u + 9 + 2 * 10);
  t->AppendBlank();
  t->Close();
  EXPECT_EQ(ReadFile(dir_.File("nr.ntx")).size(), 22u + 9 + 3 * 10);
}

TEST_F(TableIndexTest, IndexCreateError) {
  auto t = Make({{"n1", ""}});
  int calls = 0;
  errors_.answer = [&](const ErrorReport& r) {
    ++calls;
    EXPECT_EQ(r.code, 1006);
    EXPECT_EQ(r.description, "Create error");
    EXPECT_TRUE(r.can_retry);
    if (calls == 1) {
      EXPECT_EQ(r.target, dir_.File("sub/nr.ntx"));
      mkdir(dir_.File("sub").c_str(), 0777);
      return ErrorChoice::kRetry;
    }
    return ErrorChoice::kDefault;
  };
  t->CreateIndex(dir_.File("sub/nr"), "nr", false);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(t->HasIndex());
  t->CreateIndex(dir_.File("nosuch/nr"), "nr", false);
  EXPECT_EQ(calls, 2);
  // The earlier index stays after a creation given up.
  EXPECT_TRUE(t->HasIndex());
}

}  // namespace
}  // namespace lumbrak
