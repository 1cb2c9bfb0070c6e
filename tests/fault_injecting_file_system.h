// A file system for tests: the real one (or any other) behind a counter
// that can fail the N-th call of a kind, as a full disk, an I/O error or a
// refused permission would, or place only part of a write before failing.
// It records every counted call with the name of its file, so a test can
// tell which files a run changed, and in which order. The free space it
// reports can be set, so a test can stand on a nearly full disk without
// filling one.
#ifndef LUMBRAK_TESTS_FAULT_INJECTING_FILE_SYSTEM_H_
#define LUMBRAK_TESTS_FAULT_INJECTING_FILE_SYSTEM_H_

#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace lumbrak::testing {

// The kinds of calls that are counted and can be made to fail. An open or
// create that asks for the exclusive lock counts as kOpen or kCreate and
// then as kLock; LockFolder counts as kLock; CreateTemporary counts as
// kCreate; ReadAt and Read as kRead; WriteAt and Write as kWrite.
enum class FsCall {
  kOpen,
  kCreate,
  kLock,
  kRead,
  kWrite,
  kTruncate,
  kClose,
  kRename,
  kRemove,
};
inline constexpr size_t kFsCallKinds = 9;

const char* FsCallName(FsCall call);

struct Fault {
  FsCall call = FsCall::kWrite;
  int nth = 1;  // the n-th call of that kind (1-based) fails
  int error = ENOSPC;
  // A write places the first half of its bytes before it fails.
  bool short_write = false;
  // Every later call of the kind fails as well (a disk that stays full);
  // otherwise only the n-th one does.
  bool persistent = false;
  // When set, only the calls on this file (by the name the program gave it)
  // are counted for the fault.
  std::string path = "";
};

// Every write from the next one on fails: a disk that is full and stays so
// until the fault is lifted.
inline Fault DiskFull() {
  Fault f;
  f.call = FsCall::kWrite;
  f.nth = 1;
  f.error = ENOSPC;
  f.persistent = true;
  return f;
}

struct FsCallRecord {
  FsCall call;
  std::string path;  // the file's name as the program gave it; for a
                     // rename the new name (from_path holds the old one)
  std::string from_path;
  bool failed = false;     // made to fail by the fault
  bool temporary = false;  // CreateTemporary; path is then `beside`'s name
                           // until the file exists
  bool direct = false;     // a write past the platform's cache, taken
};

class FaultInjectingFileSystem : public FileSystem {
 public:
  // Over `base`. Its own background work runs on the caller by default, so
  // that the calls come in one order and the N-th is the same call on every
  // run; kWorkers puts the page writes on threads (any thread may call).
  explicit FaultInjectingFileSystem(FileSystem& base = PlatformFileSystem(),
                                    WorkOn work_on = WorkOn::kCaller)
      : base_(base), background_(work_on) {}

  // Arms a fault. Its n counts from now on.
  void Inject(const Fault& fault) {
    std::lock_guard<std::mutex> lock(mu_);
    fault_ = fault;
    armed_ = true;
    seen_ = 0;
  }
  // No more failures from now on (the disk has room again).
  void Lift() {
    std::lock_guard<std::mutex> lock(mu_);
    armed_ = false;
  }

  // FreeSpace answers `bytes` from now on, whatever the base says.
  void SetFreeSpace(uint64_t bytes) {
    free_space_ = bytes;
    free_space_set_ = true;
    free_space_error_ = 0;
  }
  // FreeSpace fails with `error` from now on: the free space is unknown.
  void FailFreeSpace(int error) { free_space_error_ = error; }

  // Sync fails with `error` from now on (0: succeeds again).
  void FailSync(int error) { sync_error_ = error; }
  // Only the n-th Sync from now on (1-based) fails, with `error`.
  void FailNthSync(int n, int error) {
    fail_sync_at_ = static_cast<int>(synced_.size()) + n;
    nth_sync_error_ = error;
  }
  const std::vector<std::string>& synced() const { return synced_; }

  // Writes past the platform's cache (WriteAtDirect) are refused, as by a
  // file system that takes none, so that the calls are those of the
  // ordinary path. TakeDirectWrites(n) takes the next n of them (counted,
  // and failed by a fault, as kWrite, recorded as direct; made through the
  // base's WriteAt), then refuses the rest, as a file system that refuses
  // at a first aligned write would.
  void TakeDirectWrites(int n) {
    std::lock_guard<std::mutex> lock(mu_);
    direct_left_ = n;
  }
  // Direct writes taken, and those among them whose buffer, offset or
  // length was not aligned.
  int direct_writes() const {
    std::lock_guard<std::mutex> lock(mu_);
    return direct_taken_;
  }
  int misaligned_direct_writes() const {
    std::lock_guard<std::mutex> lock(mu_);
    return direct_misaligned_;
  }

  int count(FsCall call) const {
    std::lock_guard<std::mutex> lock(mu_);
    return counts_[static_cast<size_t>(call)];
  }
  const std::vector<FsCallRecord>& calls() const { return calls_; }
  // The position in calls() of the first failed call, or -1.
  int first_failure() const { return first_failure_; }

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
  int WriteAtDirect(FileHandle handle, uint64_t offset, const void* data,
                    size_t len, size_t* done) override;
  int Read(FileHandle handle, void* buffer, size_t len, size_t* done) override;
  int Write(FileHandle handle, const void* data, size_t len,
            size_t* done) override;
  int Size(FileHandle handle, uint64_t* size, bool* ordinary) override {
    return base_.Size(handle, size, ordinary);
  }
  int Truncate(FileHandle handle, uint64_t len) override;
  int Close(FileHandle handle) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  bool IsOrdinaryFile(const std::string& path) override {
    return base_.IsOrdinaryFile(path);
  }
  int FileSize(const std::string& path, uint64_t* size,
               bool* ordinary) override {
    return base_.FileSize(path, size, ordinary);
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    return base_.SameFile(a, b);
  }
  int ListFolder(const std::string& folder,
                 std::vector<std::string>* names) override {
    return base_.ListFolder(folder, names);
  }
  int CreateFolder(const std::string& path) override {
    return base_.CreateFolder(path);
  }
  int RemoveFolder(const std::string& path) override {
    return base_.RemoveFolder(path);
  }
  // Does not reach the platform: a test's files need not outlast a power
  // cut, and a sync of every file would cost a sweep of hundreds of runs
  // minutes. Answers the error set by FailSync, else 0. Not counted among
  // the calls (it changes no byte); the names asked for are kept.
  int Sync(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mu_);
    synced_.push_back(path);
    if (static_cast<int>(synced_.size()) == fail_sync_at_)
      return nth_sync_error_;
    return sync_error_;
  }
  // Counted as kLock on the folder's name.
  int LockFolder(const std::string& folder, FileHandle* handle) override;
  // Not counted: it changes nothing, and no fault is armed for it.
  int FreeSpace(const std::string& folder, uint64_t* bytes) override;
  BackgroundWork& Background() override { return background_; }

 private:
  // Counts and records a call; its error when the fault strikes it, else 0.
  int Count(FsCall call, const std::string& path,
            const std::string& from_path = "", bool direct = false);
  // Count for a call on an open handle.
  int CountOn(FsCall call, FileHandle handle, bool direct = false);
  // Records the name of a handle just opened.
  void Opened(FileHandle handle, const std::string& path);
  // The part of a write that reaches the file before it fails.
  size_t ShortLength(size_t len) const {
    return fault_.short_write ? len / 2 : 0;
  }

  FileSystem& base_;
  Fault fault_;
  bool armed_ = false;
  int seen_ = 0;  // calls counted for the fault since it was armed
  int direct_left_ = 0;
  int direct_taken_ = 0;
  int direct_misaligned_ = 0;
  std::array<int, kFsCallKinds> counts_{};
  std::vector<FsCallRecord> calls_;
  int first_failure_ = -1;
  std::map<FileHandle, std::string> paths_;  // open handles
  bool free_space_set_ = false;
  uint64_t free_space_ = 0;
  int free_space_error_ = 0;
  int sync_error_ = 0;
  int fail_sync_at_ = -1;
  int nth_sync_error_ = 0;
  std::vector<std::string> synced_;
  // The record above, whichever thread calls. The fault's settings are
  // made by the test between runs.
  mutable std::mutex mu_;
  // Last, so ended first, while the base still takes its writes.
  BackgroundWork background_;
};

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_FAULT_INJECTING_FILE_SYSTEM_H_
