// One run per folder: a run takes its working folder for itself before it
// writes anything, so that a second run started beside it (a double click,
// a script run twice) stops at once instead of re-creating the tables the
// first one is still filling. The lock is the platform's own and goes with
// the process however the process ends, so a killed run never blocks the
// next one.
#ifndef LUMBRAK_DRIVER_FOLDER_LOCK_H_
#define LUMBRAK_DRIVER_FOLDER_LOCK_H_

#include <string>

#include "base/file_system.h"
#include "console/console.h"

namespace lumbrak {

// Shown on the screen, and the reason given on standard error, when another
// run holds the folder.
inline constexpr const char* kFolderTakenText =
    "Another run of lumbrak is working in this folder; this run stops and "
    "changes nothing.";
inline constexpr const char* kFolderTakenReason =
    "another run is working in this folder";

// The folder taken for the run; let go when the object goes (or, at the
// latest, with the process).
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Tries to take `folder` through the current file system, before the run
  // has a screen or has written anything. A file system that cannot lock (a
  // network share without locks) gives an empty lock: the run goes on as it
  // would have without one.
  static FolderLock TryTake(const std::string& folder = ".");
  // When another run held the folder at TryTake, says so on the screen and
  // throws StopRun; the run has touched no file.
  void StopIfTakenByOther(Console& con) const;
  // Both at once, for a run that has its screen already.
  static FolderLock Take(Console& con, const std::string& folder = ".");

  bool held() const { return handle_ != kNoFile; }
  bool taken_by_other() const { return taken_by_other_; }
  void Release();

 private:
  FileSystem* fs_ = nullptr;
  FileHandle handle_ = kNoFile;
  bool taken_by_other_ = false;
};

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_FOLDER_LOCK_H_
