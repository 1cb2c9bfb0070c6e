// A file system for tests that knows what a power cut would leave: like
// MemoryFileSystem it keeps the working folder (".") and its files in
// memory, and beside what the program sees it keeps
//   - for each file, its bytes as of its last Sync, and the writes and cuts
//     made since then, in order;
//   - for the folder, its names as of its last Sync, and the creates,
//     renames and removes made since then, in order.
// A cut, armed at the n-th Sync call or at the n-th write to a file, takes
// the folder the disk would hold at that moment:
//   - the worst case: every unsynced write dropped, every unsynced create,
//     rename and remove undone;
//   - a seeded variant: a random subset of the pending writes of each file
//     and of the pending name changes kept (in their order), and a kept
//     write now and then torn at a 512-byte boundary of the file, as a disk
//     that writes sectors in any order can leave it.
// The run goes on after the cut (what it does later reaches no disk); the
// test reads the folder the cut left with AfterCut and starts the next run
// on it.
//
// Writes past the platform's cache (WriteAtDirect) are refused, as by a file
// system that takes none, unless TakeDirectWrites() asks for them. Taken,
// they are kept as the disk keeps them: a direct write passes the
// platform's cache but not the disk's own volatile one, so it is lost at a
// cut, torn or kept in part like any other write, unless its file was
// synced since.
//
// Calls may come from any thread: its background work (the page writers)
// runs where its owner chose, on workers by default. Writes are numbered
// per file, by the name the file was opened or
// created under, so that a cut point (file, n) is the same write in every
// run, whichever thread makes it.
#ifndef LUMBRAK_TESTS_POWER_CUT_FILE_SYSTEM_H_
#define LUMBRAK_TESTS_POWER_CUT_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "background/background_work.h"
#include "base/file_system.h"

namespace lumbrak::testing {

// Where the power goes.
struct CutPoint {
  // The n-th Sync call (1-based) when `file` is empty, made before it takes
  // effect; otherwise the n-th write to `file`, made just after it reached
  // the platform's cache.
  std::string file;
  int n = 1;
  // What survives of what was not synced: nothing (the worst case), or the
  // variant drawn from this seed.
  std::optional<uint32_t> seed;
};

class PowerCutFileSystem : public FileSystem {
 public:
  explicit PowerCutFileSystem(WorkOn work_on = WorkOn::kWorkers)
      : background_(work_on) {}

  // Puts a file in place, on the disk, as a user would before a run.
  void Put(const std::string& name, std::string_view bytes);
  // Every file by name with its bytes, as the program sees them.
  std::map<std::string, std::string> Files() const;

  // Arms the cut. Counts start at this file system's making.
  void Arm(const CutPoint& cut);
  // Whether the armed cut came.
  bool cut() const;
  // The folder as the cut left it on the disk (empty before the cut).
  std::map<std::string, std::string> AfterCut() const;

  // The Sync calls made so far, and the writes by file.
  int syncs() const;
  std::map<std::string, int> writes() const;

  // Takes the direct writes from now on (aligned ones; a misaligned one is
  // refused, as the platform would).
  void TakeDirectWrites();
  // The direct writes taken so far, as the writes (file, n) to cut at.
  std::vector<CutPoint> direct_writes() const;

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
  // A change to a file's bytes since its last sync: bytes written at an
  // offset, or the file cut or extended to a length.
  struct PendingWrite {
    uint64_t offset = 0;
    std::string bytes;
    bool resize = false;  // then `offset` is the new length
  };
  struct Node {
    std::string bytes;    // what the program sees
    std::string durable;  // as of the last sync
    std::vector<PendingWrite> pending;
    FileHandle lock_holder = kNoFile;
  };
  // A change to the folder since its last sync.
  struct NameChange {
    enum class Kind { kCreate, kRename, kRemove } kind;
    std::string from;            // kRename, kRemove
    std::string to;              // kCreate, kRename
    std::shared_ptr<Node> node;  // kCreate
  };
  struct OpenFile {
    std::shared_ptr<Node> node;  // null for the folder
    std::string name;            // as opened or created
    uint64_t position = 0;
    bool can_read = false;
    bool can_write = false;
  };
  using Folder = std::map<std::string, std::shared_ptr<Node>>;

  static std::string NameOf(const std::string& path);
  OpenFile* Find(FileHandle handle);
  FileHandle Adopt(OpenFile file);
  int ReadAtLocked(FileHandle handle, uint64_t offset, void* buffer, size_t len,
                   size_t* done);
  int WriteAtLocked(FileHandle handle, uint64_t offset, const void* data,
                    size_t len, size_t* done);
  // Counts a write to the file opened as `name`; the cut when it is the one.
  void CountWrite(const std::string& name);
  // Takes the disk's folder as the power cut leaves it now.
  void CutNow();

  mutable std::mutex mu_;
  Folder files_;
  Folder durable_files_;
  std::vector<NameChange> name_changes_;
  std::map<FileHandle, OpenFile> open_;
  FileHandle next_handle_ = 3;
  FileHandle folder_lock_ = kNoFile;
  unsigned temporaries_ = 0;

  std::optional<CutPoint> armed_;
  bool cut_ = false;
  std::map<std::string, std::string> after_cut_;
  int syncs_ = 0;
  std::map<std::string, int> writes_;
  bool take_direct_ = false;
  std::vector<CutPoint> direct_writes_;
  // Last: its workers end before the files they write through.
  BackgroundWork background_;
};

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_POWER_CUT_FILE_SYSTEM_H_
