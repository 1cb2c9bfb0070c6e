#include "tests/fault_injecting_file_system.h"

#include <cstdint>

namespace lumbrak::testing {

const char* FsCallName(FsCall call) {
  switch (call) {
    case FsCall::kOpen:
      return "open";
    case FsCall::kCreate:
      return "create";
    case FsCall::kLock:
      return "lock";
    case FsCall::kRead:
      return "read";
    case FsCall::kWrite:
      return "write";
    case FsCall::kTruncate:
      return "truncate";
    case FsCall::kClose:
      return "close";
    case FsCall::kRename:
      return "rename";
    case FsCall::kRemove:
      return "remove";
  }
  return "?";
}

int FaultInjectingFileSystem::Count(FsCall call, const std::string& path,
                                    const std::string& from_path,
                                    bool direct) {
  std::lock_guard<std::mutex> lock(mu_);
  ++counts_[static_cast<size_t>(call)];
  bool fails = false;
  if (armed_ && call == fault_.call &&
      (fault_.path.empty() || fault_.path == path)) {
    int n = ++seen_;
    fails = n == fault_.nth || (fault_.persistent && n > fault_.nth);
  }
  calls_.push_back(FsCallRecord{call, path, from_path, fails, false, direct});
  if (!fails) return 0;
  if (first_failure_ < 0) first_failure_ = static_cast<int>(calls_.size()) - 1;
  return fault_.error;
}

int FaultInjectingFileSystem::CountOn(FsCall call, FileHandle handle,
                                      bool direct) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = paths_.find(handle);
    if (it != paths_.end()) path = it->second;
  }
  return Count(call, path, "", direct);
}

void FaultInjectingFileSystem::Opened(FileHandle handle,
                                      const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  paths_[handle] = path;
}

int FaultInjectingFileSystem::Open(const std::string& path, OpenMode mode,
                                   Locking locking, FileHandle* handle) {
  if (int err = Count(FsCall::kOpen, path)) return err;
  if (locking == Locking::kExclusive) {
    if (int err = Count(FsCall::kLock, path)) return err;
  }
  int err = base_.Open(path, mode, locking, handle);
  if (err == 0) Opened(*handle, path);
  return err;
}

int FaultInjectingFileSystem::Create(const std::string& path, CreateMode mode,
                                     Locking locking, FileHandle* handle) {
  if (int err = Count(FsCall::kCreate, path)) return err;
  if (locking == Locking::kExclusive) {
    if (int err = Count(FsCall::kLock, path)) return err;
  }
  int err = base_.Create(path, mode, locking, handle);
  if (err == 0) Opened(*handle, path);
  return err;
}

int FaultInjectingFileSystem::LockFolder(const std::string& folder,
                                         FileHandle* handle) {
  if (int err = Count(FsCall::kLock, folder)) return err;
  int err = base_.LockFolder(folder, handle);
  if (err == 0) Opened(*handle, folder);
  return err;
}

int FaultInjectingFileSystem::CreateTemporary(const std::string& beside,
                                              std::string* path,
                                              FileHandle* handle) {
  int fault = Count(FsCall::kCreate, beside);
  size_t call;
  {
    std::lock_guard<std::mutex> lock(mu_);
    call = calls_.size() - 1;
    calls_[call].temporary = true;
  }
  if (fault != 0) return fault;
  int err = base_.CreateTemporary(beside, path, handle);
  if (err == 0) {
    std::lock_guard<std::mutex> lock(mu_);
    paths_[*handle] = *path;
    calls_[call].path = *path;
  }
  return err;
}

int FaultInjectingFileSystem::ReadAt(FileHandle handle, uint64_t offset,
                                     void* buffer, size_t len, size_t* done) {
  *done = 0;
  if (int err = CountOn(FsCall::kRead, handle)) return err;
  return base_.ReadAt(handle, offset, buffer, len, done);
}

int FaultInjectingFileSystem::Read(FileHandle handle, void* buffer, size_t len,
                                   size_t* done) {
  *done = 0;
  if (int err = CountOn(FsCall::kRead, handle)) return err;
  return base_.Read(handle, buffer, len, done);
}

int FaultInjectingFileSystem::WriteAt(FileHandle handle, uint64_t offset,
                                      const void* data, size_t len,
                                      size_t* done) {
  *done = 0;
  if (int err = CountOn(FsCall::kWrite, handle)) {
    if (size_t part = ShortLength(len)) {
      base_.WriteAt(handle, offset, data, part, done);
    }
    return err;
  }
  return base_.WriteAt(handle, offset, data, len, done);
}

int FaultInjectingFileSystem::WriteAtDirect(FileHandle handle,
                                            uint64_t offset, const void* data,
                                            size_t len, size_t* done) {
  *done = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (direct_left_ <= 0) return kDirectRefused;
    --direct_left_;
    ++direct_taken_;
    if (!DirectWriteAligned(offset, data, len)) ++direct_misaligned_;
  }
  if (int err = CountOn(FsCall::kWrite, handle, /*direct=*/true)) {
    if (size_t part = ShortLength(len)) {
      base_.WriteAt(handle, offset, data, part, done);
    }
    return err;
  }
  return base_.WriteAt(handle, offset, data, len, done);
}

int FaultInjectingFileSystem::Write(FileHandle handle, const void* data,
                                    size_t len, size_t* done) {
  *done = 0;
  if (int err = CountOn(FsCall::kWrite, handle)) {
    if (size_t part = ShortLength(len)) base_.Write(handle, data, part, done);
    return err;
  }
  return base_.Write(handle, data, len, done);
}

int FaultInjectingFileSystem::Truncate(FileHandle handle, uint64_t len) {
  if (int err = CountOn(FsCall::kTruncate, handle)) return err;
  return base_.Truncate(handle, len);
}

int FaultInjectingFileSystem::Close(FileHandle handle) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = paths_.find(handle);
    if (it != paths_.end()) {
      path = std::move(it->second);
      paths_.erase(it);
    }
  }
  // The handle is released whatever the fault says.
  int base_err = base_.Close(handle);
  if (int err = Count(FsCall::kClose, path)) return err;
  return base_err;
}

int FaultInjectingFileSystem::Rename(const std::string& from,
                                     const std::string& to) {
  if (int err = Count(FsCall::kRename, to, from)) return err;
  return base_.Rename(from, to);
}

int FaultInjectingFileSystem::Remove(const std::string& path) {
  if (int err = Count(FsCall::kRemove, path)) return err;
  return base_.Remove(path);
}

int FaultInjectingFileSystem::FreeSpace(const std::string& folder,
                                        uint64_t* bytes) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (free_space_error_ != 0) return free_space_error_;
    if (free_space_set_) {
      *bytes = free_space_;
      return 0;
    }
  }
  return base_.FreeSpace(folder, bytes);
}

}  // namespace lumbrak::testing
