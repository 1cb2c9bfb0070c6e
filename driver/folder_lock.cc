#include "driver/folder_lock.h"

#include <utility>

#include "base/error.h"

namespace lumbrak {

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fs_(other.fs_),
      handle_(std::exchange(other.handle_, kNoFile)),
      taken_by_other_(other.taken_by_other_) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    fs_ = other.fs_;
    handle_ = std::exchange(other.handle_, kNoFile);
    taken_by_other_ = other.taken_by_other_;
  }
  return *this;
}

void FolderLock::Release() {
  if (handle_ == kNoFile) return;
  // Nothing was written through the handle, so a failing close loses
  // nothing.
  fs_->Close(handle_);
  handle_ = kNoFile;
}

FolderLock FolderLock::TryTake(const std::string& folder) {
  FolderLock lock;
  lock.fs_ = &CurrentFileSystem();
  const int err = lock.fs_->LockFolder(folder, &lock.handle_);
  // Any failure but another holder (no locks on this file system, a folder
  // that may be written but not read) leaves the run as it was before there
  // was a lock.
  if (err != 0) lock.handle_ = kNoFile;
  lock.taken_by_other_ = err == kSharingViolation;
  return lock;
}

void FolderLock::StopIfTakenByOther(Console& con) const {
  if (!taken_by_other_) return;
  con.NewLine(kFolderTakenText);
  throw StopRun(kFolderTakenReason);
}

FolderLock FolderLock::Take(Console& con, const std::string& folder) {
  FolderLock lock = TryTake(folder);
  lock.StopIfTakenByOther(con);
  return lock;
}

}  // namespace lumbrak
