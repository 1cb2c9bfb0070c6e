// A disk that fills at any point of a run: the whole run is made in a small
// tmpfs whose size is swept from the size of "data.txt" up to beyond the
// complete output. Whatever the size, the run either ends with exit status
// 0 and every file equal to an undisturbed run's, or with the error report
// and exit status 1; never a crash, a hang or success over a short file.
// The run from existing tables ("Y") packs them: a pack that fails leaves
// each table and its memo file whole, as before or as packed.
//
// Needs the right to mount (root); skips with a message without it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/key_scripts.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

namespace fs = std::filesystem;
using testing::ClosingLineParts;
using testing::CorpusDir;
using testing::CorpusMissing;
using testing::DoubledExport;
using testing::FolderFiles;
using testing::kImportKeep;
using testing::kImportRemove;
using testing::ReadFile;
using testing::SplitClosingLine;
using testing::RunLumbrakWithin;
using testing::RunResult;
using testing::TempDir;
using testing::kTablesExistRemove;
using testing::WriteFile;

// When the keys run out, the scripted front end answers an error box with
// "Quit".
constexpr int kSecondsPerRun = 60;
constexpr uint64_t kPage = 4096;  // the unit a tmpfs counts in
constexpr int kSizes = 32;

// A tmpfs of `kib` KiB mounted on `dir` for the lifetime of the object.
class Tmpfs {
 public:
  Tmpfs(const std::string& dir, uint64_t kib) : dir_(dir) {
    const std::string options = "size=" + std::to_string(kib) + "k";
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error_ = errno;
    }
  }
  ~Tmpfs() {
    if (error_ == 0 && umount2(dir_.c_str(), 0) != 0) {
      umount2(dir_.c_str(), MNT_DETACH);
    }
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;
  // 0 when mounted, else errno.
  int error() const { return error_; }

 private:
  std::string dir_;
  int error_ = 0;
};

void WriteFolder(const std::string& dir,
                 const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) WriteFile(dir + "/" + name, bytes);
}

// The space the files take on a tmpfs.
uint64_t Footprint(const std::map<std::string, std::string>& files) {
  uint64_t total = 0;
  for (const auto& [name, bytes] : files) {
    total += (bytes.size() + kPage - 1) / kPage * kPage;
  }
  return total;
}

// Sizes in KiB, whole pages, from `low` to `high` bytes.
std::vector<uint64_t> SweptSizes(uint64_t low, uint64_t high) {
  std::vector<uint64_t> sizes;
  for (int i = 0; i < kSizes; ++i) {
    uint64_t bytes = low + (high - low) * static_cast<uint64_t>(i) /
                               static_cast<uint64_t>(kSizes - 1);
    uint64_t kib = (bytes + kPage - 1) / kPage * (kPage / 1024);
    if (sizes.empty() || sizes.back() != kib) sizes.push_back(kib);
  }
  return sizes;
}

// The run ended either well, leaving exactly the undisturbed run's files,
// or with the error report on the screen and on standard error and exit
// status 1.
void ExpectWholeOrReported(const RunResult& r,
                           const std::map<std::string, std::string>& want,
                           const std::map<std::string, std::string>& got) {
  if (r.status == 0) {
    const ClosingLineParts closing = SplitClosingLine(r.err);
    EXPECT_TRUE(closing.found && closing.rest.empty()) << r.err;
    EXPECT_EQ(got.size(), want.size());
    for (const auto& [name, bytes] : want) {
      auto it = got.find(name);
      EXPECT_TRUE(it != got.end() && it->second == bytes)
          << name << " incomplete after a run that reported success";
    }
    return;
  }
  ASSERT_EQ(r.status, 1) << "neither success nor Quit\n" << r.err;
  const size_t at = r.err.find("Error ");
  ASSERT_NE(at, std::string::npos) << r.err;
  size_t end = r.err.find(" (DOS Error", at);
  if (end == std::string::npos) end = r.err.find_first_of("\r\n", at);
  const std::string message = r.err.substr(at, end - at);
  EXPECT_NE(r.out.find(message), std::string::npos)
      << "the error box did not show " << message;
  for (const auto& [name, bytes] : got) {
    EXPECT_EQ(name.find(".pack"), std::string::npos) << name << " left";
  }
}

// True when `now` is `before` with some records marked deleted: the same
// length and header, and other bytes only where a record's delete flag
// stands.
bool SameButMarks(const std::string& before, const std::string& now) {
  if (before.size() != now.size() || before.size() < 12) return false;
  const size_t header = static_cast<uint8_t>(before[8]) |
                        static_cast<size_t>(static_cast<uint8_t>(before[9]))
                            << 8;
  const size_t record = static_cast<uint8_t>(before[10]) |
                        static_cast<size_t>(static_cast<uint8_t>(before[11]))
                            << 8;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == now[i]) continue;
    if (i < header || record == 0 || (i - header) % record != 0 ||
        now[i] != '*') {
      return false;
    }
  }
  return true;
}

class DiskFull : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CorpusMissing().empty()) GTEST_SKIP() << CorpusMissing();
    TempDir probe;
    Tmpfs tmpfs(probe.path(), 64);
    if (tmpfs.error() != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs (" << std::strerror(tmpfs.error())
                   << "); the full-disk sweep needs root";
    }
    setenv("LUMBRAK_DATE", "20260101", 1);
    // Records given twice, so that removing duplicates marks and packs
    // records of both core and cr.
    export_ = DoubledExport(ReadFile(CorpusDir() + "/wos03.txt"));
  }

  // Runs `keys` in a folder holding `files` and returns the files after the
  // run; the run must end with status 0.
  std::map<std::string, std::string> Undisturbed(
      const std::map<std::string, std::string>& files, std::string_view keys) {
    TempDir dir;
    WriteFolder(dir.path(), files);
    RunResult r = RunLumbrakWithin(dir.path(), keys, kSecondsPerRun);
    EXPECT_EQ(r.status, 0) << r.err;
    return FolderFiles(dir.path());
  }

  std::string export_;
};

TEST_F(DiskFull, TheImportEndsWholeOrWithTheReport) {
  const std::map<std::string, std::string> start = {{"data.txt", export_}};
  const auto want = Undisturbed(start, kImportRemove);
  int failed = 0;
  for (uint64_t kib : SweptSizes(Footprint(start), Footprint(want) + kPage)) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    TempDir dir;
    std::map<std::string, std::string> got;
    RunResult r;
    {
      Tmpfs tmpfs(dir.path(), kib);
      ASSERT_EQ(tmpfs.error(), 0);
      WriteFolder(dir.path(), start);
      r = RunLumbrakWithin(dir.path(), kImportRemove, kSecondsPerRun);
      got = FolderFiles(dir.path());
    }
    EXPECT_EQ(got["data.txt"], export_);
    ExpectWholeOrReported(r, want, got);
    failed += r.status != 0;
  }
  // The sweep starts with a disk that holds only the export and ends with
  // one that holds everything.
  EXPECT_GT(failed, 0);
}

TEST_F(DiskFull, APackThatFailsLeavesTheTablesWhole) {
  // cr is packed first, and its old file gives its room back before core's
  // pack begins: on a disk that held cr's pack, core's runs short only when
  // its memo file outweighs cr's table. So two exports: this one, whose
  // references fill the disk in cr's pack, and one without references,
  // whose abstracts fill it in core's.
  int failed = 0;
  bool cr_failed = false;
  bool memo_failed = false;
  for (const std::string& data :
       {export_, DoubledExport(ReadFile(CorpusDir() + "/wos15.txt"))}) {
    const auto tables = Undisturbed({{"data.txt", data}}, kImportKeep);
    const auto want = Undisturbed(tables, kTablesExistRemove);
    ASSERT_NE(want.at("core.dbf"), tables.at("core.dbf"));  // it packed
    // The new files of the packs need room beside the old ones.
    for (uint64_t kib : SweptSizes(Footprint(tables),
                                   Footprint(want) + Footprint(tables) / 2)) {
      SCOPED_TRACE(std::to_string(kib) + " KiB");
      TempDir dir;
      std::map<std::string, std::string> got;
      RunResult r;
      {
        Tmpfs tmpfs(dir.path(), kib);
        ASSERT_EQ(tmpfs.error(), 0);
        WriteFolder(dir.path(), tables);
        r = RunLumbrakWithin(dir.path(), kTablesExistRemove, kSecondsPerRun);
        got = FolderFiles(dir.path());
      }
      ExpectWholeOrReported(r, want, got);
      failed += r.status != 0;
      cr_failed |= r.err.find("Write error: cr.dbf") != std::string::npos;
      // Only the pack of core writes its memo file.
      memo_failed |= r.err.find("Write error: core.dbt") != std::string::npos;
      // Each table with its memo file as before (its records perhaps
      // marked) or as packed, never a mixture.
      const bool core_packed = got["core.dbf"] == want.at("core.dbf");
      if (core_packed) {
        EXPECT_EQ(got["core.dbt"], want.at("core.dbt"));
        // cr first: core is never packed beside an unpacked cr.
        EXPECT_EQ(got["cr.dbf"], want.at("cr.dbf"));
      } else {
        EXPECT_TRUE(SameButMarks(tables.at("core.dbf"), got["core.dbf"]));
        EXPECT_EQ(got["core.dbt"], tables.at("core.dbt"));
      }
      EXPECT_TRUE(got["cr.dbf"] == want.at("cr.dbf") ||
                  SameButMarks(tables.at("cr.dbf"), got["cr.dbf"]));
      EXPECT_EQ(got["data.txt"], data);
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_TRUE(cr_failed) << "no size of the sweep fell in the pack of cr";
  EXPECT_TRUE(memo_failed) << "no size of the sweep fell in the pack of core";
}

}  // namespace
}  // namespace lumbrak
