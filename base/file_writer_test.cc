/*
 * Runs FileWriter, CreateWithContent and WriteWholeFile on real files in a temporary folder, and
 * checks both the bytes on disk and the reports made. A RecordingErrorPath plays the user: it
 * keeps the reports, and its answer decides whether the writer's loops go round again or give up.
 * Failures come from missing folders, from a lock held through another descriptor, or from a
 * FaultInjectingFileSystem. ScopedFileSystem must put that one in place before the writer creates
 * its file, since the writer asks for the current file system at each call.
 */
#include "base/file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "base/file_system.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/recording_error_path.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::DiskFull;
using testing::Fault;
using testing::FaultInjectingFileSystem;
using testing::FileExists;
using testing::ReadFile;
using testing::RecordingErrorPath;
using testing::TempDir;
using testing::WriteFile;

// The two sets differ in what the user may answer: a channel's failures can be given up, while an
// index file's create can only be retried and its failing write only ends the run.
constexpr FileReports kChannel{"TERM", errc::kAltCreate,
                               Choices::kRetryOrDefault,
                               Choices::kRetryOrDefault};
constexpr FileReports kIndexFile{kTableSubsystem, errc::kCreateIndex,
                                 Choices::kRetry, Choices::kQuitOnly};

TEST(FileWriterTest, CreateFailureReportsWithTheCallersChoices) {
  struct Case {
    const char* what;
    FileReports reports;
    const char* message;
    bool can_default;
  } cases[] = {
      {"channel", kChannel, "Error TERM/2013  Create error: ", true},
      {"index", kIndexFile, "Error DBFNTX/1006  Create error: ", false},
  };
  TempDir dir;
  const std::string path = dir.File("no/such/x.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingErrorPath errors;
    // The index case gets this answer too, though its report doesn't offer it. Create gives up on
    // anything but kRetry.
    errors.AlwaysAnswer(ErrorChoice::kDefault);
    FileWriter out(&errors, c.reports, 16);
    EXPECT_FALSE(out.Create(path));
    EXPECT_FALSE(out.is_open());
    // With no handle, Write returns false before it reaches the error path, so the count below
    // stays at one report.
    EXPECT_FALSE(out.Write("lost"));
    ASSERT_EQ(errors.reports.size(), 1u);
    const ErrorReport& r = errors.reports[0];
    EXPECT_EQ(r.Message(), c.message + path);
    EXPECT_EQ(r.os_error, ENOENT);
    EXPECT_TRUE(r.can_retry);
    EXPECT_EQ(r.can_default, c.can_default);
  }
}

TEST(FileWriterTest, RetryCreatesOnceTheFaultIsGone) {
  TempDir dir;
  const std::string sub = dir.File("out");
  RecordingErrorPath errors;
  // The answer itself makes the missing folder, so the second round of Create succeeds. As it
  // always says kRetry, a fault that stayed would keep Create looping.
  errors.answer = [&](const ErrorReport&) {
    mkdir(sub.c_str(), 0755);
    return ErrorChoice::kRetry;
  };
  FileWriter out(&errors, kChannel, 16);
  ASSERT_TRUE(out.Create(sub + "/x.txt"));
  EXPECT_TRUE(out.Write("kept"));
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(ReadFile(sub + "/x.txt"), "kept");
}

TEST(FileWriterTest, WithoutAnErrorPathFailuresAreGivenUpQuietly) {
  TempDir dir;
  // A null error path counts as a refusal to retry, so Create returns after its first failure.
  FileWriter out(nullptr, kChannel, 0);
  EXPECT_FALSE(out.Create(dir.File("no/such/x.txt")));
}

TEST(FileWriterTest, BytesReachTheFileWholeAndInOrder) {
  // Pieces smaller than, equal to and larger than the buffer, with and
  // without a buffer; an existing file is replaced.
  const std::string pieces[] = {
      "a", "bcd", "", "efgh", "ijklmnopq", "r", std::string(40, 's'), "tu"};
  std::string all;
  for (const std::string& p : pieces) all += p;
  for (size_t buffer : {size_t{0}, size_t{1}, size_t{4}, size_t{1024}}) {
    SCOPED_TRACE(buffer);
    TempDir dir;
    const std::string path = dir.File("out.txt");
    // Longer than the 60 bytes written, so a file that wasn't cut would show a tail of "z".
    WriteFile(path, std::string(200, 'z'));
    RecordingErrorPath errors;
    FileWriter out(&errors, kChannel, buffer);
    ASSERT_TRUE(out.Create(path));
    for (const std::string& p : pieces) EXPECT_TRUE(out.Write(p));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(ReadFile(path), all);
    EXPECT_TRUE(errors.reports.empty());
  }
}

TEST(FileWriterTest, AFailingWriteIsReportedOnceAtTheWrite) {
  TempDir dir;
  const std::string path = dir.File("full.txt");
  FaultInjectingFileSystem fs;
  ScopedFileSystem scope(fs);
  fs.Inject(DiskFull());
  RecordingErrorPath errors;
  errors.AlwaysAnswer(ErrorChoice::kDefault);
  FileWriter out(&errors, kChannel, 1024);
  ASSERT_TRUE(out.Create(path));
  EXPECT_TRUE(out.Write("buffered"));  // nothing written yet
  EXPECT_TRUE(errors.reports.empty());
  EXPECT_FALSE(out.Flush());
  ASSERT_EQ(errors.reports.size(), 1u);
  const ErrorReport& r = errors.reports[0];
  EXPECT_EQ(r.Message(), "Error TERM/1011  Write error: " + path);
  EXPECT_EQ(r.os_error, ENOSPC);
  EXPECT_TRUE(r.can_retry);
  EXPECT_TRUE(r.can_default);
  // The dropped bytes are not written again at the close.
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(errors.reports.size(), 1u);
}

TEST(FileWriterTest, AWriteErrorThatAllowsNothingElseQuits) {
  TempDir dir;
  const std::string path = dir.File("full.ntx");
  FaultInjectingFileSystem fs;
  ScopedFileSystem scope(fs);
  fs.Inject(DiskFull());
  RecordingErrorPath errors;
  FileWriter out(&errors, kIndexFile, 0);
  ASSERT_TRUE(out.Create(path));
  // With a buffer of 0 the byte goes out at once. The report allows only quitting, so the
  // exception passes out through Write instead of a false result.
  EXPECT_THROW(out.Write("x"), QuitRun);
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].Message(),
            "Error DBFNTX/1011  Write error: " + path);
  EXPECT_FALSE(errors.reports[0].can_retry);
}

TEST(FileWriterTest, RetryGoesOnFromTheFirstByteNotWritten) {
  TempDir dir;
  const std::string path = dir.File("grow.txt");
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>('0' + i % 10);
  FaultInjectingFileSystem fs;
  ScopedFileSystem scope(fs);
  Fault full = DiskFull();
  full.short_write = true;  // half the bytes reach the disk
  fs.Inject(full);
  RecordingErrorPath errors;
  errors.answer = [&](const ErrorReport&) {
    // Lifted before the answer is returned, because the writer tries again straight after it.
    fs.Lift();  // the disk has room again
    return ErrorChoice::kRetry;
  };
  FileWriter out(&errors, kChannel, 0);
  ASSERT_TRUE(out.Create(path));
  // The first attempt places 50 of the 100 bytes, and the writer drops those from the front before
  // it asks. The retry sends only the other 50; sending everything again would leave 150 bytes in
  // the file.
  EXPECT_TRUE(out.Write(bytes));
  EXPECT_TRUE(out.Close());
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].os_error, ENOSPC);
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST(FileWriterTest, ExclusiveCreateRefusesAFileInUseAndLeavesIt) {
  TempDir dir;
  const std::string path = dir.File("t.dbf");
  WriteFile(path, "in use");
  int held = open(path.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  // A flock belongs to one opening of the file, so it also stands against a second open in this
  // same process.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  RecordingErrorPath errors;
  errors.AlwaysAnswer(ErrorChoice::kDefault);
  FileWriter out(&errors, kIndexFile, 0);
  EXPECT_FALSE(out.Create(path, FileAccess::kExclusive));
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].os_error, kSharingViolation);
  EXPECT_EQ(ReadFile(path), "in use");
  close(held);

  ASSERT_TRUE(out.Create(path, FileAccess::kExclusive));
  // Release passes ownership on: the writer forgets the handle and its destructor closes nothing,
  // so the test must close it.
  int fd = out.Release();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadFile(path), "");  // cut once held
  close(fd);
}

TEST(FileWriterTest, WholeFileFailuresAreCreateErrorsAndRetryStartsOver) {
  constexpr FileReports kMemory{"BASE", errc::kMemCreate,
                                Choices::kRetryOrDefault,
                                Choices::kRetryOrDefault};
  TempDir dir;
  const std::string path = dir.File("temp.mem");
  FaultInjectingFileSystem fs;
  ScopedFileSystem scope(fs);
  fs.Inject(DiskFull());
  RecordingErrorPath errors;
  errors.answer = [&](const ErrorReport&) {
    fs.Lift();
    return ErrorChoice::kRetry;
  };
  // The failure is in the write, yet it is reported as a create error. Each retry closes the file
  // and creates it again, so nothing from the broken attempt stays in it.
  EXPECT_TRUE(WriteWholeFile(&errors, path, kMemory, "memory"));
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].Message(),
            "Error BASE/2006  Create error: " + path);
  EXPECT_EQ(errors.reports[0].os_error, ENOSPC);
  EXPECT_EQ(ReadFile(path), "memory");

  // Given up: nothing is left open, and the caller is told.
  const std::string missing = dir.File("no/such.mem");
  // Replaces the answer that always retried, which would loop for good on a folder that never
  // appears.
  errors.AlwaysAnswer(ErrorChoice::kDefault);
  EXPECT_FALSE(WriteWholeFile(&errors, missing, kMemory, "x"));
  EXPECT_EQ(
      CreateWithContent(&errors, missing, FileAccess::kReadWrite, kMemory, "x"),
      -1);
  EXPECT_FALSE(FileExists(missing));
}

TEST(FileWriterTest, CreateWithContentLeavesTheFileOpenForReadAndWrite) {
  TempDir dir;
  const std::string path = dir.File("m.dbt");
  RecordingErrorPath errors;
  int fd = CreateWithContent(&errors, path, FileAccess::kReadWrite, kIndexFile,
                             std::string_view("head\0er", 7));
  ASSERT_GE(fd, 0);
  char back[7] = {};
  // Reads through the returned descriptor itself, which would fail if the file had been opened for
  // writing only.
  EXPECT_EQ(pread(fd, back, sizeof back, 0), 7);
  EXPECT_EQ(std::string(back, 7), std::string("head\0er", 7));
  close(fd);
  EXPECT_TRUE(errors.reports.empty());
}

}  // namespace
}  // namespace lumbrak
