// A file system for tests and fuzzers that keeps every file in memory: the
// working folder (".") and the files in it, with the behaviour the program
// relies on from the platform's file system and the same errors for the
// same misuse (ENOENT for a missing file, kSharingViolation for a lock held
// through another handle, EBADF for a handle that is not open or not open
// for that, EISDIR for the folder taken for a file). As on POSIX, a file
// renamed over or removed while open lives on for its open handles.
//
// Every call may come from any thread: the file system's background work
// runs where its owner chose (WorkOn), on workers or on the caller.
//
// It makes the many in-process runs of a sweep or a fuzzer cost no file
// calls; tests that show what real files do (locks between processes,
// interruption, Wine) keep the platform's.
#ifndef LUMBRAK_TESTS_MEMORY_FILE_SYSTEM_H_
#define LUMBRAK_TESTS_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/file_system.h"

namespace lumbrak::testing {

class MemoryFileSystem : public FileSystem {
 public:
  // `work_on` says where page writes and sorts run: kCaller for a run that
  // must make its calls in one order (a sweep, a fuzzer).
  explicit MemoryFileSystem(WorkOn work_on);

  // Puts a file in place, as a user would before a run (or rewrites it).
  void Put(const std::string& name, std::string_view bytes);
  // Every file by name, with its bytes.
  std::map<std::string, std::string> Files() const;
  // The bytes of one file; null when there is none by that name.
  const std::string* Bytes(const std::string& name) const;
  // The writes made so far, and those of them made by a thread other than
  // the one that made this file system (the page writers' on workers).
  uint64_t writes() const;
  uint64_t writes_off_its_thread() const;

  int Open(const std::string& path, OpenMode mode, Locking locking,
           FileHandle* handle) override;
  int Create(const std::string& path, CreateMode mode, Locking locking,
             FileHandle* handle) override;
  int CreateTemporary(const std::string& beside, std::string* path,
                      FileHandle* handle) override;
  int ReadAt(FileHandle handle, uint64_t offset, void* buffer, size_t len,
             size_t* done) override;
  int WriteAt(FileHandle handle, uint64_t offset, const void* data, size_t len,
              size_t* done) override;
  int Read(FileHandle handle, void* buffer, size_t len, size_t* done) override;
  int Write(FileHandle handle, const void* data, size_t len,
            size_t* done) override;
  int Size(FileHandle handle, uint64_t* size, bool* ordinary) override;
  int Truncate(FileHandle handle, uint64_t len) override;
  int Close(FileHandle handle) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  bool IsOrdinaryFile(const std::string& path) override;
  int FileSize(const std::string& path, uint64_t* size,
               bool* ordinary) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  int ListFolder(const std::string& folder,
                 std::vector<std::string>* names) override;
  int FreeSpace(const std::string& folder, uint64_t* bytes) override;
  int Sync(const std::string& path) override;
  int LockFolder(const std::string& folder, FileHandle* handle) override;
  BackgroundWork& Background() override { return background_; }

 private:
  struct Node {
    std::string bytes;
    FileHandle lock_holder = kNoFile;  // the handle holding the lock
  };
  struct OpenFile {
    std::shared_ptr<Node> node;  // null for the folder
    uint64_t position = 0;
    bool can_read = false;
    bool can_write = false;
  };

  // The name in the working folder ("./a" is "a"), "." for the folder
  // itself, or empty for a path that leads elsewhere.
  static std::string NameOf(const std::string& path);
  OpenFile* Find(FileHandle handle);
  FileHandle Adopt(OpenFile file);
  // Takes the node's lock for `handle`; kSharingViolation when another
  // handle holds it.
  static int TakeLock(Node& node, FileHandle handle);

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<FileHandle, OpenFile> open_;
  FileHandle next_handle_ = 3;
  FileHandle folder_lock_ = kNoFile;
  unsigned temporaries_ = 0;
  const std::thread::id made_on_ = std::this_thread::get_id();
  uint64_t writes_ = 0;
  uint64_t writes_off_its_thread_ = 0;
  mutable std::recursive_mutex mu_;  // every call's, whichever thread makes it
  // Last, so ended first, while the files it writes to still stand.
  BackgroundWork background_;
};

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_MEMORY_FILE_SYSTEM_H_
