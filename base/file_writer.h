// Every file the program writes from its start is created and written here:
// the channel files, exported text, the memory file, "data2.txt",
// "abstract.txt", and the table, memo and index files. Creating retries as
// long as the user answers "Retry"; a failing write is reported once, at the
// write, and "Retry" goes on from the first byte not written. Which report a
// file's failures make (subsystem, codes, choices) is the caller's, given as
// FileReports, so each file keeps its own.
//
// The handles of written files are made only in file_writer.cc; a table or
// memo file created here is handed on (Release) to the page cache that reads
// and writes it at offsets.
#ifndef LUMBRAK_BASE_FILE_WRITER_H_
#define LUMBRAK_BASE_FILE_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/file_system.h"

namespace lumbrak {

// How a new file is opened.
enum class FileAccess {
  kWrite,      // write only
  kReadWrite,  // read and write (a file the page cache works on)
  // Read and write, and held exclusively: the lock is taken before the file
  // is cut to empty, so a table open elsewhere is refused, not destroyed.
  kExclusive,
};

// The reports a file's failures make.
struct FileReports {
  const char* subsystem;  // "DBFNTX", "TERM", "BASE"
  int create_code;        // reported as "Create error"
  Choices create_choices;
  Choices write_choices;  // reported as "Write error" 1011
};

class FileWriter {
 public:
  // Writes are gathered up to `buffer_bytes` before they reach the file;
  // 0 writes each piece at once. `errors` may be null: failures are then
  // given up without a report.
  FileWriter(ErrorPath* errors, const FileReports& reports,
             size_t buffer_bytes);
  // Closes a file still open without writing what is pending: only a write
  // that was broken off (the run is ending) gets here.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Creates `path` (empty, replacing a file of that name). A failure is
  // reported as "Create error"; "Retry" creates again. False after
  // "Default", and then nothing is open.
  bool Create(const std::string& path, FileAccess access = FileAccess::kWrite);

  bool is_open() const { return handle_ != kNoFile; }
  const std::string& path() const { return path_; }
  void set_errors(ErrorPath* errors) { errors_ = errors; }

  // Adds bytes, writing the buffer when it is full. False when a failing
  // write was given up ("Default"): the bytes pending then are dropped. The
  // file stays open, and later writes are tried again.
  bool Write(std::string_view bytes);
  // Writes what is pending.
  bool Flush();
  // Flushes and closes. A close that fails is reported as a write error.
  bool Close();
  // Flushes and hands the handle over (kNoFile when none is open).
  FileHandle Release();
  // The program will not read back the open file (FileSystem::WillNotReread).
  void WillNotReread();

 private:
  bool WriteOut(std::string_view bytes);

  ErrorPath* errors_;
  FileReports reports_;
  size_t capacity_;
  std::string path_;
  std::string buf_;
  FileHandle handle_ = kNoFile;
};

// Creates `path` holding exactly `bytes` and keeps it open. Any failure on
// the way (create or write) is one "Create error" report, and "Retry" starts
// again from the create. Returns the handle, or kNoFile after "Default".
FileHandle CreateWithContent(ErrorPath* errors, const std::string& path,
                             FileAccess access, const FileReports& reports,
                             std::string_view bytes);

// As CreateWithContent, then closes the file; a failing close counts as a
// failed create as well. False after "Default".
bool WriteWholeFile(ErrorPath* errors, const std::string& path,
                    const FileReports& reports, std::string_view bytes);

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_FILE_WRITER_H_
