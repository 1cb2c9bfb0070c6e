#include "table/table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/values.h"
#include "table/header_clock.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/field_defs.h"
#include "tests/recording_error_path.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::DiskFull;
using testing::Fault;
using testing::FaultInjectingFileSystem;
using testing::FsCall;
using testing::FsCallName;
using testing::Field;
using testing::FolderFiles;
using testing::ReadFile;
using testing::RecordingErrorPath;
using testing::TempDir;
using testing::WriteFile;

uint32_t Le16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8);
}

uint32_t Le32(const std::string& s, size_t at) {
  return Le16(s, at) | (Le16(s, at + 2) << 16);
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeaderDate d{2024, 3, 9};
    FixHeaderDate(&d);
  }
  void TearDown() override { FixHeaderDate(nullptr); }

  std::string Path(const char* name) const { return dir_.File(name); }

  std::unique_ptr<Table> MakeTable(const char* name,
                                   const std::vector<FieldDef>& fields) {
    auto t = Table::Create(Path(name), fields, errors_);
    EXPECT_NE(t, nullptr);
    return t;
  }

  // A table "t" with fields nr C8, au C80, py N4 and the given nr values.
  std::unique_ptr<Table> Filled(const std::vector<std::string>& nrs) {
    auto t = MakeTable(
        "t", {Field("nr", 'C', 8), Field("au", 'C', 80), Field("py", 'N', 4)});
    for (const std::string& nr : nrs) {
      t->AppendBlank();
      t->PutText(0, nr);
    }
    return t;
  }

  TempDir dir_;
  RecordingErrorPath errors_;
};

TEST_F(TableTest, CreatedFileBytes) {
  auto t = MakeTable("core", {Field("nr", 'C', 8), Field("au", 'C', 80),
                              Field("aunr", 'N', 4)});
  EXPECT_EQ(t->file_name(), Path("core.dbf"));
  EXPECT_EQ(t->alias(), "CORE");
  EXPECT_EQ(t->record_length(), 93);
  t->Close();
  std::string f = ReadFile(Path("core.dbf"));
  ASSERT_EQ(f.size(), 131u);
  EXPECT_EQ(static_cast<uint8_t>(f[0]), 0x03);
  EXPECT_EQ(f.substr(1, 3), std::string("\x7C\x03\x09", 3));  // 2024-03-09
  EXPECT_EQ(Le32(f, 4), 0u);
  EXPECT_EQ(Le16(f, 8), 130u);
  EXPECT_EQ(Le16(f, 10), 93u);
  EXPECT_EQ(f.substr(12, 20), std::string(20, '\0'));
  const char* names[] = {"NR", "AU", "AUNR"};
  const char types[] = {'C', 'C', 'N'};
  const int widths[] = {8, 80, 4};
  for (int i = 0; i < 3; ++i) {
    std::string d = f.substr(32 + 32 * i, 32);
    std::string name(names[i]);
    EXPECT_EQ(d.substr(0, 11), name + std::string(11 - name.size(), '\0'));
    EXPECT_EQ(d[11], types[i]);
    EXPECT_EQ(static_cast<uint8_t>(d[16]), widths[i]);
    EXPECT_EQ(d.substr(17), std::string(15, '\0'));
    EXPECT_EQ(d.substr(12, 4), std::string(4, '\0'));
  }
  EXPECT_EQ(f.substr(128), std::string("\x0D\x00\x1A", 3));
  EXPECT_FALSE(testing::FileExists(Path("core.dbt")));
}

TEST_F(TableTest, DescriptorWidthsAndVersion) {
  struct Case {
    FieldDef field;
    uint8_t byte16, byte17;
    int width;
    uint8_t version;
  };
  const Case cases[] = {
      {Field("cr", 'C', 300), 44, 1, 300, 0x03},
      {Field("cr", 'C', 254), 254, 0, 254, 0x03},
      {Field("x", 'N', 10, 2), 10, 2, 10, 0x03},
      {Field("ab", 'M', 0), 10, 0, 10, 0x83},
      {Field("ab", 'M', 4), 4, 0, 4, 0x83},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.field.type) + std::to_string(c.width));
    auto t = MakeTable("w", {c.field});
    EXPECT_EQ(t->fields()[0].width, c.width);
    t->Close();
    std::string f = ReadFile(Path("w.dbf"));
    EXPECT_EQ(static_cast<uint8_t>(f[0]), c.version);
    EXPECT_EQ(static_cast<uint8_t>(f[32 + 16]), c.byte16);
    EXPECT_EQ(static_cast<uint8_t>(f[32 + 17]), c.byte17);
    auto again = Table::Open(Path("w"), errors_);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->fields()[0].width, c.width);
    EXPECT_EQ(again->fields()[0].decimals, c.field.decimals);
  }
  EXPECT_TRUE(errors_.reports.empty());
}

TEST_F(TableTest, MemoFileOfNewTable) {
  MakeTable("m", {Field("nr", 'C', 8), Field("ab", 'M', 0)})->Close();
  std::string memo = ReadFile(Path("m.dbt"));
  std::string expected(512, '\0');
  expected[0] = 1;
  expected[5] = 2;  // 512
  expected.replace(8, 7, "Tabulex");
  EXPECT_EQ(memo, expected);
}

TEST_F(TableTest, CreateReplacesTableAndMemo) {
  auto t = MakeTable("m", {Field("nr", 'C', 8), Field("ab", 'M', 0)});
  t->AppendBlank();
  t->PutMemo(1, "some text");
  t->Close();
  MakeTable("m", {Field("nr", 'C', 8), Field("ab", 'M', 0)})->Close();
  EXPECT_EQ(ReadFile(Path("m.dbf")).size(), 32u + 64 + 2 + 1);
  EXPECT_EQ(ReadFile(Path("m.dbt")).size(), 512u);
}

TEST_F(TableTest, InvalidFieldListIsAnArgumentError) {
  const std::vector<FieldDef> bad[] = {
      {},
      {Field("x", 'D', 8)},
      {Field("x", 'N', 256)},
      {Field("x", 'C', 0)},
      {Field("x", 'N', 5, 16)},
  };
  for (const auto& fields : bad) {
    errors_.reports.clear();
    EXPECT_THROW(Table::Create(Path("bad"), fields, errors_), QuitRun);
    ASSERT_EQ(errors_.reports.size(), 1u);
    EXPECT_EQ(errors_.reports[0].code, errc::kArgument);
  }
}

TEST_F(TableTest, RecordsHeaderAndEndByteAfterAppends) {
  auto t = MakeTable("t", {Field("nr", 'C', 3), Field("py", 'N', 4)});
  t->AppendBlank();
  t->PutText(0, "n1");
  t->PutNumber(1, Number::Integer(2001));
  t->AppendBlank();
  t->PutText(0, "n2345");
  t->AppendBlank();
  t->Delete();
  HeaderDate later{2025, 12, 31};
  FixHeaderDate(&later);
  t->Close();
  std::string f = ReadFile(Path("t.dbf"));
  EXPECT_EQ(f.substr(1, 3), std::string("\x7D\x0C\x1F", 3));
  EXPECT_EQ(Le32(f, 4), 3u);
  EXPECT_EQ(f.substr(98), std::string(" n1 2001 n23    *       \x1A"));
}

TEST_F(TableTest, ChangedTableKeepsHeaderAndEnd) {
  Filled({"n1", "n2"})->Close();
  std::string before = ReadFile(Path("t.dbf"));
  HeaderDate later{2030, 1, 2};
  FixHeaderDate(&later);
  auto t = Table::Open(Path("t"), errors_);
  ASSERT_NE(t, nullptr);
  t->GoTo(2);
  t->PutText(1, "Smith");
  t->Delete();
  t->Close();
  std::string after = ReadFile(Path("t.dbf"));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 32), before.substr(0, 32));
  EXPECT_EQ(after.substr(130 + 93, 15), "*n2      Smith ");
  EXPECT_EQ(after.back(), '\x1A');
}

TEST_F(TableTest, OpenedTableOfAnotherWriter) {
  // Lower-case names, a wrong count in the header, reserved bytes, table
  // flags with more than the lowest bit, no end byte.
  std::string f(32, '\0');
  f[0] = 0x03;
  f[4] = 99;
  f[8] = 32 + 64 + 2;
  f[10] = 1 + 4 + 3;
  f[14] = 0x55;
  f[28] = 0x07;
  f[29] = 0x57;
  std::string d1(32, '\0');
  d1.replace(0, 2, "nr");
  d1[11] = 'C';
  d1[16] = 4;
  std::string d2(32, '\0');
  d2.replace(0, 5, "Count");
  d2[11] = 'N';
  d2[16] = 3;
  f += d1 + d2 + std::string("\x0D\x00", 2);
  f += " ab   12*cd    3";
  WriteFile(Path("other.dbf"), f);

  auto t = Table::Open(Path("other.dbf"), errors_);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RecCount(), 2);
  EXPECT_EQ(t->FieldIndex("COUNT"), 1);
  EXPECT_EQ(t->FieldIndex("count"), 1);
  EXPECT_EQ(t->FieldIndex("Nr"), 0);
  EXPECT_EQ(t->FieldIndex("none"), -1);
  EXPECT_EQ(t->fields()[1].name, "COUNT");
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_EQ(t->Raw(0), "ab  ");
  EXPECT_EQ(t->GetNumber(1).i, 12);
  EXPECT_EQ(NumberText(t->GetNumber(1)), " 12");
  t->Skip();
  EXPECT_TRUE(t->Deleted());
  t->AppendBlank();
  t->Close();
  std::string g = ReadFile(Path("other.dbf"));
  EXPECT_EQ(Le32(g, 4), 3u);
  EXPECT_EQ(static_cast<uint8_t>(g[14]), 0x55);
  EXPECT_EQ(static_cast<uint8_t>(g[28]), 0x01);
  EXPECT_EQ(static_cast<uint8_t>(g[29]), 0x57);
  EXPECT_EQ(g.size(), 98u + 3 * 8 + 1);
  EXPECT_EQ(g.back(), '\x1A');
}

TEST_F(TableTest, RecordCountComesFromFileSize) {
  Filled({"n1", "n2", "n3"})->Close();
  std::string f = ReadFile(Path("t.dbf"));
  f.pop_back();               // no end byte
  f += std::string(50, 'x');  // and a partial record
  WriteFile(Path("t.dbf"), f);
  auto t = Table::Open(Path("t"), errors_);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RecCount(), 3);
}

TEST_F(TableTest, OpenErrors) {
  // Missing table: "Open error" 1001 on the file name with its extension.
  EXPECT_EQ(Table::Open(Path("core"), errors_), nullptr);
  ASSERT_EQ(errors_.reports.size(), 1u);
  const ErrorReport& r = errors_.reports[0];
  EXPECT_EQ(r.subsystem, "DBFNTX");
  EXPECT_EQ(r.code, 1001);
  EXPECT_EQ(r.description, "Open error");
  EXPECT_EQ(r.target, Path("core.dbf"));
  EXPECT_EQ(r.os_error, ENOENT);
  EXPECT_TRUE(r.can_retry);
  EXPECT_TRUE(r.can_default);

  // Missing memo file: 1002 on the ".dbt".
  MakeTable("m", {Field("ab", 'M', 0)})->Close();
  unlink(Path("m.dbt").c_str());
  errors_.reports.clear();
  EXPECT_EQ(Table::Open(Path("m"), errors_), nullptr);
  ASSERT_EQ(errors_.reports.size(), 1u);
  EXPECT_EQ(errors_.reports[0].code, 1002);
  EXPECT_EQ(errors_.reports[0].target, Path("m.dbt"));
}

TEST_F(TableTest, RetryRepeatsTheOpen) {
  errors_.answer = [this](const ErrorReport&) {
    Filled({"n1"})->Close();
    return ErrorChoice::kRetry;
  };
  auto t = Table::Open(Path("t"), errors_);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(errors_.reports.size(), 1u);
  EXPECT_EQ(t->RecCount(), 1);
}

TEST_F(TableTest, OpenIsExclusive) {
  auto first = Filled({"n1"});
  auto second = Table::Open(Path("t"), errors_);
  EXPECT_EQ(second, nullptr);
  ASSERT_EQ(errors_.reports.size(), 1u);
  EXPECT_EQ(errors_.reports[0].code, 1001);
  EXPECT_EQ(errors_.reports[0].description, "Open error");
  // Replacing a table that is open is refused as well.
  errors_.reports.clear();
  EXPECT_EQ(Table::Create(Path("t"), {Field("x", 'C', 1)}, errors_), nullptr);
  ASSERT_EQ(errors_.reports.size(), 1u);
  EXPECT_EQ(errors_.reports[0].code, 1004);
  first->Close();
  EXPECT_NE(Table::Open(Path("t"), errors_), nullptr);
}

TEST_F(TableTest, CorruptFilesAreReported) {
  Filled({"n1"})->Close();
  const std::string good = ReadFile(Path("t.dbf"));
  struct Case {
    const char* what;
    size_t at;
    char byte;
  };
  const Case cases[] = {
      {"version byte", 0, 0x07},
      {"field type", 32 + 11, 'D'},
      {"header length beyond the file", 9, 0x7F},
      {"record length shorter than the fields", 10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    bad[c.at] = c.byte;
    WriteFile(Path("t.dbf"), bad);
    errors_.reports.clear();
    EXPECT_THROW(Table::Open(Path("t"), errors_), QuitRun);
    ASSERT_EQ(errors_.reports.size(), 1u);
    EXPECT_EQ(errors_.reports[0].code, errc::kCorruption);
    EXPECT_EQ(errors_.reports[0].description, "Corruption detected");
  }
  WriteFile(Path("t.dbf"), good.substr(0, 20));
  errors_.reports.clear();
  EXPECT_THROW(Table::Open(Path("t"), errors_), QuitRun);
  EXPECT_EQ(errors_.reports.at(0).code, errc::kCorruption);
}

TEST_F(TableTest, CreateErrorOffersRetry) {
  int calls = 0;
  errors_.answer = [&](const ErrorReport& r) {
    ++calls;
    EXPECT_EQ(r.code, 1004);
    EXPECT_EQ(r.description, "Create error");
    EXPECT_TRUE(r.can_retry);
    if (calls == 1) {
      mkdir(Path("sub").c_str(), 0777);
      return ErrorChoice::kRetry;
    }
    return ErrorChoice::kDefault;
  };
  auto t = Table::Create(Path("sub/x"), {Field("a", 'C', 1)}, errors_);
  EXPECT_NE(t, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Table::Create(Path("nosuch/x"), {Field("a", 'C', 1)}, errors_),
            nullptr);
  EXPECT_EQ(errors_.reports.back().target, Path("nosuch/x.dbf"));
}

TEST_F(TableTest, EmptyTableAndEndPosition) {
  auto t = Filled({});
  t->GoTop();
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(t->RecCount(), 0);
  t->Skip(-1);
  EXPECT_TRUE(t->Eof());

  t = nullptr;
  t = Filled({"n1", "n2", "n3"});
  for (int64_t n : {int64_t{0}, int64_t{8}, int64_t{-1}, int64_t{4}}) {
    SCOPED_TRACE(n);
    t->GoTo(n);
    EXPECT_EQ(t->RecNo(), 4);
    EXPECT_TRUE(t->Eof());
    EXPECT_FALSE(t->Deleted());
    EXPECT_EQ(t->Raw(0), std::string(8, ' '));
    EXPECT_EQ(t->GetNumber(2).i, 0);
  }
  // Stores and deletes at the end position change nothing.
  t->PutText(0, "zz");
  t->PutNumber(2, Number::Integer(5));
  t->Delete();
  EXPECT_EQ(t->Raw(0), std::string(8, ' '));
  EXPECT_FALSE(t->Deleted());
  EXPECT_EQ(t->RecCount(), 3);
  t->Close();
  EXPECT_EQ(ReadFile(Path("t.dbf")).size(), 130u + 3 * 93 + 1);
}

TEST_F(TableTest, SkipInRecordOrder) {
  auto t = Filled({"n1", "n2", "n3", "n4"});
  struct Step {
    const char* what;
    int64_t go;  // 0: stay where the last step left
    int64_t skip;
    int64_t recno;
    bool eof, bof;
  };
  const Step steps[] = {
      {"forward", 1, 2, 3, false, false},
      {"to the last", 3, 1, 4, false, false},
      {"past the last", 4, 1, 5, true, true},
      {"forward at the end stays", 0, 3, 5, true, true},
      {"back from the end", 0, -1, 4, false, false},
      {"far back from the end", 5, -3, 2, false, false},
      {"back", 3, -2, 1, false, false},
      {"before the first", 2, -5, 1, false, true},
      {"no move", 2, 0, 2, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.go != 0) t->GoTo(s.go);
    t->Skip(s.skip);
    EXPECT_EQ(t->RecNo(), s.recno);
    EXPECT_EQ(t->Eof(), s.eof);
    EXPECT_EQ(t->Bof(), s.bof);
  }
}

TEST_F(TableTest, FoundIsClearedByMoves) {
  auto t = Filled({"n1", "n2"});
  const std::function<void()> moves[] = {
      [&] { t->GoTop(); }, [&] { t->GoTo(2); }, [&] { t->Skip(1); },
      [&] { t->Skip(-1); }};
  for (const auto& move : moves) {
    t->SetFound(true);
    move();
    EXPECT_FALSE(t->Found());
  }
}

TEST_F(TableTest, ChangesAreWrittenWhenThePointerLeaves) {
  auto t = Filled({"n1", "n2"});
  t->GoTo(1);
  t->PutText(1, "Miller");
  t->GoTo(2);
  EXPECT_EQ(t->Raw(1).substr(0, 6), "      ");
  t->GoTo(1);
  EXPECT_EQ(t->Raw(1).substr(0, 6), "Miller");
  t->PutNumber(2, Number::Integer(-12));
  t->Close();
  std::string f = ReadFile(Path("t.dbf"));
  EXPECT_EQ(f.substr(130, 93),
            " n1      Miller" + std::string(74, ' ') + " -12");
}

// A store of the bytes a field already holds (the value cut or padded to
// its width) leaves the record unchanged and writes nothing; any other
// store writes the record.
TEST_F(TableTest, StoringTheSameTextWritesNothing) {
  Filled({"n1", "n2", "n3"})->Close();
  struct Case {
    const char* what;
    std::string text;
    int writes;  // more than none
  };
  const std::vector<Case> cases = {
      {"same", "n2", 0},
      {"same with blanks", "n2      ", 0},
      {"same cut to width", "n2" + std::string(20, ' '), 0},
      {"other", "n9", 1},
      {"longer", "n22", 1},
      {"blank", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultInjectingFileSystem fs;
    ScopedFileSystem scope(fs);
    auto t = Table::Open(Path("t"), errors_);
    ASSERT_NE(t, nullptr);
    t->GoTo(2);
    t->PutText(0, c.text);
    t->GoTo(3);
    t->Close();
    EXPECT_EQ(fs.count(testing::FsCall::kWrite) > 0, c.writes > 0);
    if (c.writes == 0) continue;
    // Put it back for the next case.
    Filled({"n1", "n2", "n3"})->Close();
  }
  EXPECT_EQ(errors_.reports.size(), 0u);
}

TEST_F(TableTest, FieldStores) {
  auto t = MakeTable(
      "s", {Field("c", 'C', 5), Field("n", 'N', 5), Field("d", 'N', 6, 2)});
  t->AppendBlank();
  struct Case {
    const char* what;
    int field;
    std::string text;  // stored as a text when not empty
    Number number;
    std::string stored;
    int error;  // code of the report, 0 for none
  };
  Number dec = ReadNumber("3.14159");
  const Case cases[] = {
      {"short text", 0, "ab", {}, "ab   ", 0},
      {"long text", 0, "abcdefg", {}, "abcde", 0},
      {"integer", 1, "", Number::Integer(42), "   42", 0},
      {"negative", 1, "", Number::Integer(-7), "   -7", 0},
      {"decimals", 2, "", dec, "  3.14", 0},
      {"too wide", 1, "", Number::Integer(123456), "*****", 1021},
      {"text into a number keeps the bytes", 1, "12", {}, "*****", 1020},
      {"number into a text keeps the bytes", 0, "", Number::Integer(1), "abcde",
       1020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.reports.clear();
    auto store = [&] {
      if (!c.text.empty()) {
        t->PutText(c.field, c.text);
      } else {
        t->PutNumber(c.field, c.number);
      }
    };
    if (c.error == 0) {
      store();
      EXPECT_TRUE(errors_.reports.empty());
    } else {
      EXPECT_THROW(store(), QuitRun);
      ASSERT_EQ(errors_.reports.size(), 1u);
      EXPECT_EQ(errors_.reports[0].code, c.error);
      EXPECT_EQ(errors_.reports[0].target, t->fields()[c.field].name);
    }
    EXPECT_EQ(t->Raw(c.field), c.stored);
  }
  t->PutText(0, "");
  EXPECT_EQ(t->Raw(0), "     ");
  // An empty view with no bytes behind it (a null pointer) blanks the field
  // too; the sanitizer build checks that nothing reads through it.
  t->PutText(0, "abc");
  t->PutText(0, std::string_view());
  EXPECT_EQ(t->Raw(0), "     ");
  t->PutText(0, std::string_view());
  EXPECT_EQ(t->Raw(0), "     ");
}

TEST_F(TableTest, MemoStoresAppendBlocks) {
  auto t = MakeTable("m", {Field("nr", 'C', 2), Field("ab", 'M', 0)});
  t->AppendBlank();
  const std::string text(600, 'x');
  t->PutMemo(1, text);
  EXPECT_EQ(t->Raw(1), "         1");
  t->PutMemo(1, text);
  EXPECT_EQ(t->Raw(1), "         3");
  EXPECT_EQ(t->GetMemo(1), text);
  t->AppendBlank();
  t->PutMemo(1, "");
  EXPECT_EQ(t->Raw(1), std::string(10, ' '));
  EXPECT_EQ(t->GetMemo(1), "");
  t->Close();
  std::string m = ReadFile(Path("m.dbt"));
  EXPECT_EQ(Le32(m, 0), 5u);
  ASSERT_EQ(m.size(), 3u * 512 + 602);
  EXPECT_EQ(m.substr(512, 602), text + "\x1A\x1A");
  EXPECT_EQ(m.substr(512 + 602, 1024 - 602), std::string(1024 - 602, '\0'));
  EXPECT_EQ(m.substr(3 * 512), text + "\x1A\x1A");
}

TEST_F(TableTest, MemoOf511BytesIsOverwrittenByTheNext) {
  auto t = MakeTable("m", {Field("ab", 'M', 0)});
  t->AppendBlank();
  t->PutMemo(0, std::string(511, 'a'));
  t->AppendBlank();
  t->PutMemo(0, "bc");
  EXPECT_EQ(t->Raw(0), "         2");
  t->GoTo(1);
  EXPECT_EQ(t->GetMemo(0), std::string(511, 'a'));
  t->Close();
  std::string m = ReadFile(Path("m.dbt"));
  EXPECT_EQ(Le32(m, 0), 3u);
  EXPECT_EQ(m.substr(512), std::string(511, 'a') + "\x1A" + "bc\x1A\x1A");
}

TEST_F(TableTest, MemoFieldWithOtherBytesIsCorruption) {
  auto t = MakeTable("m", {Field("ab", 'M', 0)});
  t->AppendBlank();
  std::string image(11, ' ');
  image.replace(1, 10, "    12x   ");
  t->PutRecordImage(image);
  EXPECT_THROW(t->GetMemo(0), QuitRun);
  EXPECT_EQ(errors_.reports.at(0).code, errc::kCorruption);
}

TEST_F(TableTest, PackRenumbersAndRebuildsTheMemo) {
  auto t = MakeTable(
      "m", {Field("nr", 'C', 3), Field("ab", 'M', 0), Field("de", 'M', 0)});
  const char* nrs[] = {"n1", "n2", "n3", "n4"};
  for (const char* nr : nrs) {
    t->AppendBlank();
    t->PutText(0, nr);
  }
  // Memo texts stored out of record order, one record twice.
  t->GoTo(4);
  t->PutMemo(1, std::string(700, 'd'));
  t->GoTo(1);
  t->PutMemo(1, "first");
  t->PutMemo(1, "first again");
  t->GoTo(2);
  t->PutMemo(2, std::string(512, 'b'));
  t->Delete();
  t->GoTo(3);
  t->PutMemo(2, "third");
  t->GoTo(1);
  HeaderDate later{2025, 1, 1};
  FixHeaderDate(&later);
  t->Pack();
  EXPECT_EQ(t->RecCount(), 3);
  EXPECT_EQ(t->RecNo(), 1);
  const char* kept[][3] = {{"n1 ", "first again", ""},
                           {"n3 ", "", "third"},
                           {"n4 ", std::string(700, 'd').c_str(), ""}};
  std::string long_text(700, 'd');
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t->Raw(0), kept[i][0]);
    EXPECT_EQ(t->GetMemo(1), i == 2 ? long_text : std::string(kept[i][1]));
    EXPECT_EQ(t->GetMemo(2), kept[i][2]);
    t->Skip();
  }
  t->Close();
  // Texts in record order, one 0x1A each, each on the next block boundary.
  std::string m = ReadFile(Path("m.dbt"));
  std::string expected = std::string(512, '\0');
  expected.replace(4, 11, std::string("\x00\x02\x00\x00Tabulex", 11));
  expected += "first again\x1A" + std::string(512 - 12, '\0');  // block 1
  expected += "third\x1A" + std::string(512 - 6, '\0');         // block 2
  expected += long_text + "\x1A";                               // block 3
  expected[0] = 5;  // ceil((3 * 512 + 701) / 512)
  EXPECT_EQ(m, expected);
  std::string f = ReadFile(Path("m.dbf"));
  EXPECT_EQ(f.substr(1, 3), std::string("\x7D\x01\x01", 3));
  EXPECT_EQ(Le32(f, 4), 3u);
  size_t h = 32 + 96 + 2;
  EXPECT_EQ(f.size(), h + 3 * 24 + 1);
  const std::string blank(10, ' ');
  EXPECT_EQ(f.substr(h, 24), " n1 " + std::string("         1") + blank);
  EXPECT_EQ(f.substr(h + 24, 24), " n3 " + blank + "         2");
  EXPECT_EQ(f.substr(h + 48, 24), " n4 " + std::string("         3") + blank);
  EXPECT_EQ(f.back(), '\x1A');
}

TEST_F(TableTest, PackAfterDeletingAll) {
  auto t = MakeTable("m", {Field("nr", 'C', 3), Field("ab", 'M', 0)});
  for (int i = 0; i < 5; ++i) {
    t->AppendBlank();
    t->PutMemo(1, "text " + std::to_string(i));
  }
  t->DeleteAll();
  EXPECT_TRUE(t->Eof());
  t->GoTo(3);
  EXPECT_TRUE(t->Deleted());
  t->Pack();
  EXPECT_EQ(t->RecCount(), 0);
  EXPECT_TRUE(t->Eof());
  t->Close();
  EXPECT_EQ(ReadFile(Path("m.dbt")),
            std::string("\x01\x00\x00\x00\x00\x02\x00\x00Tabulex", 15) +
                std::string(497, '\0'));
  std::string f = ReadFile(Path("m.dbf"));
  EXPECT_EQ(f.size(), 32u + 64 + 2 + 1);
  EXPECT_EQ(Le32(f, 4), 0u);
}

TEST_F(TableTest, PackWithoutChangeKeepsHeader) {
  Filled({"n1", "n2"})->Close();
  std::string before = ReadFile(Path("t.dbf"));
  HeaderDate later{2031, 5, 5};
  FixHeaderDate(&later);
  auto t = Table::Open(Path("t"), errors_);
  t->Pack();
  EXPECT_EQ(t->RecCount(), 2);
  t->Close();
  EXPECT_EQ(ReadFile(Path("t.dbf")), before);
}

// A pack with nothing to remove leaves the indexes alone: kept up with
// every change, a non-unique index already holds what a rebuild would.
// A unique one is rebuilt, because a rebuild may take a record that the
// index passed over while it was kept up.
TEST_F(TableTest, PackWithoutChangeLeavesIndexesAsARebuildWould) {
  auto t = Filled({"n3", "n1", "n2", "n1", "n5"});
  t->CreateIndex(Path("a"), "nr", /*unique=*/false);
  t->GoTo(2);
  t->PutText(0, "n9");
  t->AppendBlank();
  t->PutText(0, "n0");
  t->Pack();
  std::vector<std::string> order;
  for (; !t->Eof(); t->Skip()) order.push_back(RTrim(t->Raw(0)));
  EXPECT_EQ(order, (std::vector<std::string>{"n0", "n1", "n2", "n3", "n5",
                                             "n9"}));
  t->Close();
  auto u = Table::Open(Path("t"), errors_);
  u->CreateIndex(Path("b"), "nr", /*unique=*/false);
  u->Close();
  EXPECT_EQ(ReadFile(Path("a.ntx")), ReadFile(Path("b.ntx")));

  auto v = Filled({"n1", "n1"});
  v->CreateIndex(Path("c"), "nr", /*unique=*/true);
  v->GoTo(1);
  v->PutText(0, "n7");
  v->Pack();
  order.clear();
  for (; !v->Eof(); v->Skip()) order.push_back(RTrim(v->Raw(0)));
  EXPECT_EQ(order, (std::vector<std::string>{"n1", "n7"}));
  v->Close();
}

// The open index is built from the records the pack writes: it holds what
// a build over the packed file holds, also where a unique index kept a
// record that the pack removed and must now take the next one of its key.
TEST_F(TableTest, PackBuildsTheOpenIndexAsABuildOverThePackedFile) {
  std::vector<std::string> nrs;
  for (int i = 0; i < 30000; ++i) nrs.push_back("n" + std::to_string(i % 997));
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "not unique");
    auto t = Filled(nrs);
    t->CreateIndex(Path("a"), "nr", unique);
    for (int64_t n : {1, 2, 500, 998, 29999, 30000}) {
      t->GoTo(n);
      t->Delete();
    }
    t->Pack();
    EXPECT_EQ(t->RecCount(), 30000 - 6);
    std::vector<std::pair<std::string, int64_t>> walked;
    for (; !t->Eof(); t->Skip()) walked.emplace_back(t->Raw(0), t->RecNo());
    t->Close();
    auto u = Table::Open(Path("t"), errors_);
    u->CreateIndex(Path("b"), "nr", unique);
    std::vector<std::pair<std::string, int64_t>> built;
    for (; !u->Eof(); u->Skip()) built.emplace_back(u->Raw(0), u->RecNo());
    u->Close();
    EXPECT_EQ(walked, built);
    EXPECT_EQ(walked.size(), unique ? 997u : 30000u - 6);
    EXPECT_EQ(ReadFile(Path("a.ntx")), ReadFile(Path("b.ntx")));
  }
}

// An index closed by ClearIndexes gives its entries to the next index of
// the same key while no record changes; after a change the new index reads
// the records. Either way it holds what a build over the file holds.
TEST_F(TableTest, AClosedIndexServesTheNextOfTheSameKeyUntilARecordChanges) {
  const struct {
    const char* name;
    std::function<void(Table&)> between;  // after ClearIndexes
  } cases[] = {
      {"nothing", [](Table&) {}},
      {"a record changed",
       [](Table& t) {
         t.GoTo(2);
         t.PutText(0, "n0");
       }},
      {"a record added",
       [](Table& t) {
         t.AppendBlank();
         t.PutText(0, "n4");
       }},
      {"a record marked",
       [](Table& t) {
         t.GoTo(1);
         t.Delete();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = Filled({"n3", "n1", "n2", "n1", "n5"});
    t->CreateIndex(Path("a"), "nr", /*unique=*/false);
    t->ClearIndexes();
    c.between(*t);
    t->CreateIndex(Path("b"), "nr", /*unique=*/false);
    std::vector<std::pair<std::string, int64_t>> walked;
    for (; !t->Eof(); t->Skip()) walked.emplace_back(t->Raw(0), t->RecNo());
    t->Close();
    auto u = Table::Open(Path("t"), errors_);
    u->CreateIndex(Path("c"), "nr", /*unique=*/false);
    std::vector<std::pair<std::string, int64_t>> built;
    for (; !u->Eof(); u->Skip()) built.emplace_back(u->Raw(0), u->RecNo());
    u->Close();
    EXPECT_EQ(walked, built);
    EXPECT_EQ(ReadFile(Path("b.ntx")), ReadFile(Path("c.ntx")));
  }
}

// SeekRecNo gives the record Seek goes to, or the end position, from the
// index alone, and leaves the table where it stood.
TEST_F(TableTest, SeekRecNoGivesWhereSeekGoesWithoutMoving) {
  auto t = Filled({"n3", "n1", "n12", "n1", "n5"});
  t->CreateIndex(Path("a"), "nr", /*unique=*/false);
  for (const char* text : {"n1", "n12", "n1 ", "n5", "n2", "n", "", "n99"}) {
    SCOPED_TRACE(text);
    t->GoTo(3);
    const int64_t recno = t->SeekRecNo(text);
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_EQ(RTrim(t->Raw(0)), "n12");
    t->Seek(text);
    EXPECT_EQ(recno, t->RecNo());
  }
  // A changed key counts at once, as for Seek.
  t->GoTo(5);
  t->PutText(0, "n7");
  EXPECT_EQ(t->SeekRecNo("n7"), 5);
  EXPECT_EQ(t->SeekRecNo("n5"), 6);
  t->Close();
}

// A pack walks the file for a marked record unless it already knows there
// is none: from an index build since the open, which read every record, or
// because the table was made here. Marks left by an earlier open (an
// interrupted run) or made since are still found and removed.
TEST_F(TableTest, PackFindsMarksUnlessAnIndexBuildSawNone) {
  const struct {
    const char* name;
    int64_t marked_before;  // marked, then closed without a pack (0: none)
    int64_t marked_after;   // marked after the index build (0: none)
  } cases[] = {{"none", 0, 0},
               {"left by an earlier open", 40000, 0},
               {"made after the build", 0, 2}};
  // More records than the table's cache holds, so that a walk over them
  // reads the file.
  constexpr int kRecords = 60000;
  std::vector<std::string> nrs;
  for (int i = 1; i <= kRecords; ++i) nrs.push_back("n" + std::to_string(i));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = Filled(nrs);
    if (c.marked_before != 0) {
      t->GoTo(c.marked_before);
      t->Delete();
    }
    t->Close();
    testing::FaultInjectingFileSystem fs;
    ScopedFileSystem scope(fs);
    t = Table::Open(Path("t"), errors_);
    ASSERT_NE(t, nullptr);
    t->CreateIndex(Path("a"), "nr", /*unique=*/false);
    if (c.marked_after != 0) {
      t->GoTo(c.marked_after);
      t->Delete();
    }
    const int reads = fs.count(testing::FsCall::kRead);
    t->Pack();
    const int pack_reads = fs.count(testing::FsCall::kRead) - reads;
    const int64_t removed = c.marked_before != 0 ? c.marked_before
                                                 : c.marked_after;
    EXPECT_EQ(t->RecCount(), removed != 0 ? kRecords - 1 : kRecords);
    if (removed != 0) {
      t->Seek("n" + std::to_string(removed) + " ");
      EXPECT_FALSE(t->Found());
    } else {
      // Only the first record in index order is read, for the walk's start.
      EXPECT_LE(pack_reads, 1);
    }
    t->Close();
    EXPECT_EQ(errors_.reports.size(), 0u);
  }
}

TEST_F(TableTest, ForEachKeyWalksTheIndexWithoutReadingRecords) {
  auto t = Filled({"n3", "n1", "n2", "n1"});
  EXPECT_EQ(t->IndexExpression(), "");
  t->CreateIndex(Path("a"), "nr + au", /*unique=*/false);
  EXPECT_EQ(t->IndexExpression(), "nr + au");
  t->Close();
  testing::FaultInjectingFileSystem fs;
  ScopedFileSystem scope(fs);
  t = Table::Open(Path("t"), errors_);
  ASSERT_NE(t, nullptr);
  t->CreateIndex(Path("a"), "nr + au", /*unique=*/false);
  // A change not yet written goes into the index first.
  t->GoTo(3);
  t->PutText(0, "n0");
  const int reads = fs.count(testing::FsCall::kRead);
  std::vector<std::string> keys;
  t->ForEachKey([&](std::string_view key, int64_t) {
    EXPECT_EQ(key.size(), 88u);
    keys.emplace_back(RTrim(key));
  });
  EXPECT_EQ(keys, (std::vector<std::string>{"n0", "n1", "n1", "n3"}));
  EXPECT_EQ(fs.count(testing::FsCall::kRead), reads);
  EXPECT_TRUE(t->Eof());
  t->Close();
  EXPECT_EQ(errors_.reports.size(), 0u);
}

// Index builds fed while a new table is written give the files a build
// that reads the records gives, read nothing, and are used only while
// every record is as it was written.
TEST_F(TableTest, IndexesBuiltWhileWritingEqualIndexesBuiltByReading) {
  const std::vector<std::string> nrs = {"n3", "n1", "", "n2", "n1", "n10"};
  // The reference: the indexes built by reading the finished table.
  {
    auto t = Filled(nrs);
    t->Close();
    t = Table::Open(Path("t"), errors_);
    t->CreateIndex(Path("u"), "nr", /*unique=*/true);
    t->CreateIndex(Path("p"), "nr + au", /*unique=*/false);
    t->Close();
  }
  const std::string unique_bytes = ReadFile(Path("u.ntx"));
  const std::string pair_bytes = ReadFile(Path("p.ntx"));

  // Writes the table with the builds, then reopens it and lets `change` run
  // before the indexes are made.
  auto with_builds = [&](bool change_while_writing,
                         const std::function<void(Table&)>& change) {
    auto w = MakeTable(
        "t", {Field("nr", 'C', 8), Field("au", 'C', 80), Field("py", 'N', 4)});
    w->BuildIndexWhileWriting(Path("u"), "nr", /*unique=*/true);
    w->BuildIndexWhileWriting(Path("p"), "nr + au", /*unique=*/false);
    for (const std::string& nr : nrs) {
      w->AppendBlank();
      w->PutText(0, nr);
    }
    if (change_while_writing) {
      w->GoTo(2);
      w->PutText(1, "x");
    }
    w->Close();
    IndexBuilds::Handover builds = w->TakeIndexBuilds();
    // A byte changed behind the tables' backs (the first nr: "n3" becomes
    // "n4") shows whether the indexes read the file or took the builds.
    std::string bytes = ReadFile(Path("t.dbf"));
    bytes[130 + 1 + 1] = '4';
    WriteFile(Path("t.dbf"), bytes);
    auto t = Table::Open(Path("t"), errors_);
    t->OfferIndexBuilds(std::move(builds));
    change(*t);
    t->CreateIndex(Path("u"), "nr", /*unique=*/true);
    t->CreateIndex(Path("p"), "nr + au", /*unique=*/false);
    t->Close();
  };
  with_builds(false, [](Table&) {});
  EXPECT_EQ(ReadFile(Path("u.ntx")), unique_bytes);
  EXPECT_EQ(ReadFile(Path("p.ntx")), pair_bytes);

  // A written record changed, before the close or after the reopen: the
  // builds are dropped and the indexes read the table as it now is.
  with_builds(true, [](Table&) {});
  EXPECT_NE(ReadFile(Path("u.ntx")).find("n4"), std::string::npos);
  with_builds(false, [](Table& t) {
    t.GoTo(5);
    t.PutText(1, "y");
    t.GoTop();
  });
  EXPECT_NE(ReadFile(Path("u.ntx")).find("n4"), std::string::npos);
  EXPECT_EQ(errors_.reports.size(), 0u);
}

TEST_F(TableTest, ReadsOurFilesWithAGeneralDbfReader) {
  auto t = MakeTable("core", {Field("nr", 'C', 8), Field("ti", 'M', 0),
                              Field("py", 'N', 5), Field("cr", 'C', 300)});
  struct Row {
    std::string nr, ti;
    int py;
  };
  const Row rows[] = {{"n1", "A title", 2001},
                      {"n2", std::string(1500, 'L') + " end", 1999},
                      {"n3", "", 0}};
  for (const Row& r : rows) {
    t->AppendBlank();
    t->PutText(0, r.nr);
    t->PutMemo(1, r.ti);
    t->PutNumber(2, Number::Integer(r.py));
    t->PutText(3, std::string(299, 'c') + "Z");
  }
  t->Close();
  const std::string script = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='latin-1', char_decode_errors='strict')
print([f.name for f in t.fields])
for r in t:
    ti = r['TI'] or ''
    print(repr(r['NR']), len(ti), ti[:7], ti[-4:], r['PY'], len(r['CR']), r['CR'][-1])
)";
  int status = -1;
  std::string out = testing::RunPython(script, {Path("core.dbf")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "['NR', 'TI', 'PY', 'CR']\n"
            "'n1' 7 A title itle 2001 300 Z\n"
            "'n2' 1504 LLLLLLL  end 1999 300 Z\n"
            "'n3' 0   0 300 Z\n");
}

TEST_F(TableTest, RecordsBeyondFourGigabytes) {
  // A sparse table of 5 GiB: record offsets beyond 32 bits.
  auto t = MakeTable("big", {Field("cr", 'C', 254)});
  t->Close();
  const int64_t size = int64_t{5} << 30;
  ASSERT_EQ(truncate(Path("big.dbf").c_str(), size), 0);
  auto big = Table::Open(Path("big"), errors_);
  ASSERT_NE(big, nullptr);
  const int64_t count = (size - 66) / 255;
  EXPECT_EQ(big->RecCount(), count);
  big->GoTo(count);
  EXPECT_EQ(big->Raw(0), std::string(254, '\0'));
  big->PutText(0, "far away");
  big->GoTo(1);
  big->Close();
  big = Table::Open(Path("big"), errors_);
  big->GoTo(count);
  EXPECT_EQ(big->Raw(0).substr(0, 9), "far away ");
  big->Close();
  std::string tail(255, '\0');
  int fd = open(Path("big.dbf").c_str(), O_RDONLY);
  ASSERT_EQ(pread(fd, tail.data(), 255, 66 + (count - 1) * 255), 255);
  close(fd);
  EXPECT_EQ(tail.substr(0, 10), std::string("\0far away ", 10));
}

TEST_F(TableTest, FullDiskIsAWriteError) {
  // Failing while appending (the cache overflows) and failing at the close
  // (everything was still cached). The disk fills in the middle of a page.
  for (int64_t records : {int64_t{100000}, int64_t{20000}}) {
    SCOPED_TRACE(records);
    const std::string path = Path(("full" + std::to_string(records)).c_str());
    {
      FaultInjectingFileSystem fs;
      ScopedFileSystem scope(fs);
      Fault full = DiskFull();
      full.nth = 20;  // the header, then 18 pages fit
      full.short_write = true;
      fs.Inject(full);
      RecordingErrorPath errors;
      auto t = Table::Create(
          path,
          {Field("nr", 'C', 8), Field("au", 'C', 80), Field("py", 'N', 4)},
          errors);
      ASSERT_NE(t, nullptr);
      ErrorReport r;
      try {
        for (int64_t i = 1; i <= records; ++i) {
          t->AppendBlank();
          t->PutText(0, "n" + std::to_string(i));
          t->PutText(1, "author of " + std::to_string(i));
        }
        t->Close();
        ADD_FAILURE() << "no error reported";
      } catch (const QuitRun& quit) {
        r = quit.report();
      }
      EXPECT_EQ(r.code, errc::kWrite);
      EXPECT_EQ(r.os_error, ENOSPC);
      EXPECT_EQ(r.target, path + ".dbf");
      t->Close();
      t = nullptr;
      EXPECT_EQ(errors.reports.size(), 1u);
    }
    // What was written before the failure is intact: whole records in order.
    auto t = Table::Open(path, errors_);
    ASSERT_NE(t, nullptr);
    EXPECT_GT(t->RecCount(), 10000);
    EXPECT_LT(t->RecCount(), records);
    for (int64_t i = 1; i <= t->RecCount(); ++i) {
      t->GoTo(i);
      ASSERT_EQ(RTrim(t->Raw(0)), "n" + std::to_string(i));
      ASSERT_EQ(RTrim(t->Raw(1)), "author of " + std::to_string(i));
    }
  }
}

TEST_F(TableTest, FullDiskWhileStoringMemos) {
  const std::string path = Path("fm");
  FaultInjectingFileSystem fs;
  ScopedFileSystem scope(fs);
  Fault full = DiskFull();
  full.path = path + ".dbt";
  full.nth = 2;  // the header fits
  fs.Inject(full);
  RecordingErrorPath errors;
  errors.AlwaysAnswer(ErrorChoice::kDefault);
  auto t = Table::Create(path, {Field("ab", 'M', 0)}, errors);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 1000; ++i) {
    t->AppendBlank();
    t->PutMemo(0, std::string(1000, static_cast<char>('a' + i % 26)));
  }
  t->Close();
  ASSERT_FALSE(errors.reports.empty());
  for (const ErrorReport& r : errors.reports) {
    EXPECT_EQ(r.code, errc::kWrite);
    EXPECT_EQ(r.target, path + ".dbt");
  }
}

// --- a pack that fails ---

// A table with memo texts stored out of order, one record marked: its pack
// moves records and rewrites memo fields.
void MakePackable(const std::string& path, RecordingErrorPath& errors) {
  auto t = Table::Create(
      path, {Field("nr", 'C', 3), Field("ab", 'M', 0), Field("de", 'M', 0)},
      errors);
  ASSERT_NE(t, nullptr);
  for (int i = 1; i <= 6; ++i) {
    t->AppendBlank();
    t->PutText(0, "n" + std::to_string(i));
  }
  for (int i = 6; i >= 1; --i) {
    t->GoTo(i);
    t->PutMemo(1, std::string(100 * i, static_cast<char>('a' + i)));
    t->PutMemo(2, "again " + std::to_string(i));
  }
  t->GoTo(2);
  t->Delete();
  t->Close();
}

TEST_F(TableTest, APackThatFailsAnywhereLeavesTheTableAsItWas) {
  // The bytes of a pack that succeeds.
  TempDir good;
  MakePackable(good.File("m"), errors_);
  {
    auto t = Table::Open(good.File("m"), errors_);
    t->Pack();
    t->Close();
  }
  ASSERT_TRUE(errors_.reports.empty());
  const auto packed = FolderFiles(good.path());

  // A pack writes only to its new files: the n-th write fails as on a full
  // disk, or the n-th rename fails.
  for (FsCall kind : {FsCall::kWrite, FsCall::kRename}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(FsCallName(kind)) + " " + std::to_string(n));
      TempDir dir;
      RecordingErrorPath errors;
      MakePackable(dir.File("m"), errors);
      const auto before = FolderFiles(dir.path());
      FaultInjectingFileSystem fs;
      {
        ScopedFileSystem scope(fs);
        auto t = Table::Open(dir.File("m"), errors);
        ASSERT_NE(t, nullptr);
        Fault fault;
        fault.call = kind;
        fault.nth = n;
        fault.error = kind == FsCall::kWrite ? ENOSPC : EIO;
        fs.Inject(fault);
        bool quit = false;
        try {
          t->Pack();
        } catch (const QuitRun&) {
          quit = true;
        }
        if (fs.first_failure() < 0) {
          // Past the last write or rename: the pack went through.
          EXPECT_FALSE(quit);
          t->Close();
          EXPECT_EQ(FolderFiles(dir.path()), packed);
          // Both files written; two renames to make them, two to place
          // them.
          EXPECT_GE(n, kind == FsCall::kWrite ? 3 : 5);
          break;
        }
        EXPECT_TRUE(quit);
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports[0].description, "Write error");
        // The table goes on as it was: its memo texts still read.
        t->GoTo(3);
        EXPECT_EQ(t->GetMemo(1), std::string(300, 'd'));
        t->Close();
      }
      const auto after = FolderFiles(dir.path());
      if (after.count("m.dbf.pack") == 0) {
        EXPECT_EQ(after, before);
      } else {
        // The memo file was put in place but the table file not: the next
        // open of the table finishes the pack.
        EXPECT_EQ(kind, FsCall::kRename);
        auto t = Table::Open(dir.File("m"), errors);
        ASSERT_NE(t, nullptr);
        t->Close();
        EXPECT_EQ(FolderFiles(dir.path()), packed);
      }
    }
  }
}

// Every file a pack puts in place is on the disk first, and every rename
// is followed by a sync of the folder. A sync that fails is reported as a
// failing write of the table; before the commit point the table stays as
// it was, after it the next open finishes the pack.
TEST_F(TableTest, APackWhoseSyncFailsEndsInItsReport) {
  TempDir good;
  MakePackable(good.File("m"), errors_);
  const auto unpacked = FolderFiles(good.path());
  FaultInjectingFileSystem counting;
  {
    ScopedFileSystem scope(counting);
    auto t = Table::Open(good.File("m"), errors_);
    t->Pack();
    t->Close();
  }
  ASSERT_TRUE(errors_.reports.empty());
  const auto packed = FolderFiles(good.path());
  // The memo file's name, then both files and their names, then each of
  // the two renames.
  const std::vector<std::string> want = {
      good.path() + "/", good.File("m.dbf.pack"), good.File("m.dbt.pack"),
      good.path() + "/", good.path() + "/", good.path() + "/"};
  ASSERT_EQ(counting.synced(), want);

  for (size_t n = 1; n <= want.size(); ++n) {
    SCOPED_TRACE("sync " + std::to_string(n));
    TempDir dir;
    RecordingErrorPath errors;
    MakePackable(dir.File("m"), errors);
    FaultInjectingFileSystem fs;
    {
      ScopedFileSystem scope(fs);
      auto t = Table::Open(dir.File("m"), errors);
      ASSERT_NE(t, nullptr);
      fs.FailNthSync(static_cast<int>(n), EIO);
      EXPECT_THROW(t->Pack(), QuitRun);
      ASSERT_EQ(errors.reports.size(), 1u);
      EXPECT_EQ(errors.reports[0].description, "Write error");
      EXPECT_EQ(errors.reports[0].os_error, EIO);
      t->Close();
    }
    // Past the memo file's rename (the fifth sync follows it) the next
    // open puts the new table file in place; before it nothing changed.
    auto t = Table::Open(dir.File("m"), errors);
    ASSERT_NE(t, nullptr);
    t->Close();
    EXPECT_EQ(FolderFiles(dir.path()), n < 5 ? unpacked : packed);
  }
}

}  // namespace
}  // namespace lumbrak
