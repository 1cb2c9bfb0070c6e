// The platform's files on Windows: CreateFileW on the UTF-8 paths made
// wide, every read and write at an explicit 64-bit offset (the handle's own
// position is kept here), binary always.
//
// Every file is opened sharing read, write and delete with others, as a
// POSIX file is: so a file may be renamed over or removed while open (the
// memo rebuild renames its new file over the open memo file). The exclusive
// lock is an advisory one as flock gives: one byte far beyond any data the
// program writes is locked with LockFileEx, so a second lock of the file
// (by this process or another) fails at once, while reads and writes of the
// data through other handles go on.
//
// Writes past the system's cache (WriteAtDirect) go through a second handle
// of the file, opened with FILE_FLAG_NO_BUFFERING at its first direct write.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/direct_writes.h"
#include "base/file_system.h"
#include "base/wide_text_win.h"

namespace lumbrak {

namespace {

// Where the lock byte lies: the top of the 63-bit offset range, where no
// table ever reaches.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;
constexpr DWORD kLockLength = 1;

// The folder lock's file, and how long a lock file still being deleted is
// waited for (50 x 10 ms).
constexpr const char* kFolderLockName = ".lumbrak.lock";
constexpr int kDeletePendingAttempts = 50;
constexpr DWORD kDeletePendingWaitMs = 10;

// The largest piece given to one ReadFile or WriteFile (their length is a
// DWORD).
constexpr size_t kMaxPiece = 1u << 30;

constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int ErrorFromWindows(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kSharingViolation;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    default:
      return EIO;
  }
}

int LastError() { return ErrorFromWindows(GetLastError()); }

// True when a failed unbuffered write says the file system takes no such
// writes (or not with this alignment), rather than that the disk failed or
// is full.
bool DirectRefusal(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION;
}

// FILE_INFO_BY_HANDLE_CLASS's FileStorageInfo and its answer (Windows 8),
// which the headers give only to programs that require Windows 8. Where it
// is not known (Windows 7) the volume's sector size comes from
// GetDiskFreeSpace.
constexpr auto kFileStorageInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(16);
struct StorageInfo {
  ULONG logical_bytes_per_sector;
  ULONG physical_bytes_per_sector_for_atomicity;
  ULONG physical_bytes_per_sector_for_performance;
  ULONG file_system_effective_physical_bytes_per_sector_for_atomicity;
  ULONG flags;
  ULONG byte_offset_for_sector_alignment;
  ULONG byte_offset_for_partition_alignment;
};

// The sector size of the volume that holds the file of `h`, which an
// unbuffered transfer's offset and length must be multiples of; 0 when the
// system does not tell.
DWORD SectorSize(HANDLE h) {
  StorageInfo info = {};
  if (GetFileInformationByHandleEx(h, kFileStorageInfo, &info, sizeof info))
    return info.logical_bytes_per_sector;
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, path.data(),
                                      static_cast<DWORD>(path.size()), 0);
  if (n >= path.size()) {
    path.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, path.data(),
                                  static_cast<DWORD>(path.size()), 0);
  }
  if (n == 0 || n >= path.size()) return 0;
  path.resize(n);
  std::wstring root(path.size() + 1, L'\0');
  if (!GetVolumePathNameW(path.c_str(), root.data(),
                          static_cast<DWORD>(root.size())))
    return 0;
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0,
        clusters = 0;
  if (!GetDiskFreeSpaceW(root.c_str(), &sectors_per_cluster,
                         &bytes_per_sector, &free_clusters, &clusters))
    return 0;
  return bytes_per_sector;
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o = {};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// Takes the exclusive lock without waiting; 0 or an error.
int Lock(HANDLE h) {
  OVERLAPPED o = {};
  o.Offset = kLockOffsetLow;
  o.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                 kLockLength, 0, &o))
    return 0;
  const DWORD e = GetLastError();
  // A lock held elsewhere, whatever word the system uses for it.
  if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ||
      e == ERROR_SHARING_VIOLATION)
    return kSharingViolation;
  return ErrorFromWindows(e);
}

void Unlock(HANDLE h) {
  OVERLAPPED o = {};
  o.Offset = kLockOffsetLow;
  o.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(h, 0, kLockLength, 0, &o);
}

// FILE_INFO_BY_HANDLE_CLASS's FileDispositionInfoEx (Windows 10), which the
// headers give only to programs that require Windows 10.
constexpr auto kFileDispositionInfoEx =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

// Deletes a file that may still be open (shared for delete). Where the
// system can (Windows 10 and later) its name goes at once, as on POSIX;
// elsewhere it goes when the last handle closes.
bool Delete(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), DELETE, kShareAll, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    FILE_DISPOSITION_INFO_EX info = {};
    info.Flags =
        FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
    const bool done = SetFileInformationByHandle(h, kFileDispositionInfoEx,
                                                 &info, sizeof info);
    CloseHandle(h);
    if (done) return true;
  }
  return DeleteFileW(path.c_str());
}

class WindowsFileSystem : public FileSystem {
 public:
  int Open(const std::string& path, OpenMode mode, Locking locking,
           FileHandle* handle) override {
    const DWORD access = mode == OpenMode::kRead
                             ? GENERIC_READ
                             : GENERIC_READ | GENERIC_WRITE;
    // Backup semantics let a folder open too, as it does on POSIX, so that
    // Size can tell it is no ordinary file.
    HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), access, kShareAll, nullptr,
                           OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    return Adopt(h, access, kShareAll, locking, /*cut=*/false, handle);
  }

  int Create(const std::string& path, CreateMode mode, Locking locking,
             FileHandle* handle) override {
    const DWORD access = mode == CreateMode::kWrite
                             ? GENERIC_WRITE
                             : GENERIC_READ | GENERIC_WRITE;
    // A locked file is cut to empty only once the lock is held.
    const bool lock = locking == Locking::kExclusive;
    HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), access, kShareAll, nullptr,
                           lock ? OPEN_ALWAYS : CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    return Adopt(h, access, kShareAll, locking, /*cut=*/lock, handle);
  }

  int CreateTemporary(const std::string& beside, std::string* path,
                      FileHandle* handle) override {
    const uint64_t seed = GetTickCount64() ^ (uint64_t{GetCurrentProcessId()}
                                              << 32);
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
      char suffix[32];
      snprintf(suffix, sizeof suffix, ".%08llx.tmp",
               static_cast<unsigned long long>((seed + attempt * 7919u) &
                                               0xFFFFFFFFu));
      std::string candidate = beside + suffix;
      HANDLE h = CreateFileW(WideFromUtf8(candidate).c_str(),
                             GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
        return ErrorFromWindows(e);
      }
      *path = candidate;
      return Adopt(h, GENERIC_READ | GENERIC_WRITE, kShareAll, Locking::kNone,
                   false, handle);
    }
    return EEXIST;
  }

  int ReadAt(FileHandle handle, uint64_t offset, void* buffer, size_t len,
             size_t* done) override {
    *done = 0;
    HANDLE h = Get(handle);
    if (h == nullptr) return EBADF;
    char* p = static_cast<char*>(buffer);
    while (*done < len) {
      const DWORD want =
          static_cast<DWORD>(std::min(len - *done, kMaxPiece));
      OVERLAPPED o = At(offset + *done);
      DWORD n = 0;
      if (!ReadFile(h, p + *done, want, &n, &o)) {
        const DWORD e = GetLastError();
        if (e == ERROR_HANDLE_EOF) return 0;
        return ErrorFromWindows(e);
      }
      if (n == 0) return 0;  // the end of the file
      *done += n;
    }
    return 0;
  }

  int WriteAt(FileHandle handle, uint64_t offset, const void* data, size_t len,
              size_t* done) override {
    *done = 0;
    HANDLE h = Get(handle);
    if (h == nullptr) return EBADF;
    const char* p = static_cast<const char*>(data);
    while (*done < len) {
      const DWORD want =
          static_cast<DWORD>(std::min(len - *done, kMaxPiece));
      OVERLAPPED o = At(offset + *done);
      DWORD n = 0;
      if (!WriteFile(h, p + *done, want, &n, &o)) return LastError();
      if (n == 0) return ENOSPC;
      *done += n;
    }
    return 0;
  }

  // Through the file's unbuffered handle: the handle itself stays on the
  // ordinary path for the writes and reads that are not aligned (a file's
  // last, partial block; headers read at open), and the system keeps the
  // two coherent (an unbuffered write first flushes and drops what its
  // cache holds of those bytes). A file system that takes no unbuffered
  // transfers, or a volume whose sectors kDirectAlignment is not a multiple
  // of, refuses at the reopen, at the look at the sectors or at the first
  // write; the file is then refused from then on, and its writes go the
  // ordinary way.
  int WriteAtDirect(FileHandle handle, uint64_t offset, const void* data,
                    size_t len, size_t* done) override {
    *done = 0;
    if (!direct_wanted_) return kDirectRefused;
    // What Windows refuses of an unbuffered transfer, refused here before
    // it reaches the system, so that it is refused wherever the program
    // runs (Wine takes such writes through its cache).
    if (!DirectWriteAligned(offset, data, len)) {
      RefuseDirect(handle);
      return kDirectRefused;
    }
    HANDLE h = DirectHandle(handle);
    if (h == nullptr) return kDirectRefused;
    const char* p = static_cast<const char*>(data);
    while (*done < len) {
      // kMaxPiece is a multiple of every sector size.
      const DWORD want = static_cast<DWORD>(std::min(len - *done, kMaxPiece));
      OVERLAPPED o = At(offset + *done);
      DWORD n = 0;
      if (!WriteFile(h, p + *done, want, &n, &o)) {
        const DWORD e = GetLastError();
        if (DirectRefusal(e)) {
          RefuseDirect(handle);
          return kDirectRefused;
        }
        return ErrorFromWindows(e);
      }
      if (n == 0) return ENOSPC;
      *done += n;
    }
    return 0;
  }

  int Read(FileHandle handle, void* buffer, size_t len,
           size_t* done) override {
    uint64_t* position = Position(handle);
    if (position == nullptr) return EBADF;
    const int r = ReadAt(handle, *position, buffer, len, done);
    *position += *done;
    return r;
  }

  int Write(FileHandle handle, const void* data, size_t len,
            size_t* done) override {
    uint64_t* position = Position(handle);
    if (position == nullptr) return EBADF;
    const int r = WriteAt(handle, *position, data, len, done);
    *position += *done;
    return r;
  }

  int Size(FileHandle handle, uint64_t* size, bool* ordinary) override {
    HANDLE h = Get(handle);
    if (h == nullptr) return EBADF;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return LastError();
    *size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    *ordinary = GetFileType(h) == FILE_TYPE_DISK &&
                (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return 0;
  }

  int Truncate(FileHandle handle, uint64_t len) override {
    HANDLE h = Get(handle);
    if (h == nullptr) return EBADF;
    FILE_END_OF_FILE_INFO eof;
    eof.EndOfFile.QuadPart = static_cast<LONGLONG>(len);
    if (!SetFileInformationByHandle(h, FileEndOfFileInfo, &eof, sizeof eof))
      return LastError();
    return 0;
  }

  int Close(FileHandle handle) override {
    Slot slot;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (handle < 0 || static_cast<size_t>(handle) >= slots_.size() ||
          slots_[handle].handle == nullptr)
        return EBADF;
      slot = slots_[handle];
      slots_[handle] = Slot{};
    }
    if (slot.locked) Unlock(slot.handle);
    // What went through the unbuffered handle is the file's already: its
    // close reports nothing that the handle's own would not.
    if (slot.direct != nullptr) CloseHandle(slot.direct);
    return CloseHandle(slot.handle) ? 0 : LastError();
  }

  int Rename(const std::string& from, const std::string& to) override {
    const std::wstring wfrom = WideFromUtf8(from), wto = WideFromUtf8(to);
    // Write-through: the move is on the disk when the call returns, as a
    // POSIX rename is once its folder is synced.
    if (MoveFileExW(wfrom.c_str(), wto.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    const DWORD e = GetLastError();
    if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION)
      return ErrorFromWindows(e);
    // Windows refuses to replace a file that is still open (the memo file
    // while its rebuilt copy takes its place), but lets an open file that
    // shares delete be renamed and deleted: move it aside, put the new one
    // in its place, and delete the old one, which goes when its last handle
    // closes.
    std::wstring aside;
    for (unsigned attempt = 0;; ++attempt) {
      if (attempt == 100) return ErrorFromWindows(e);
      aside = wto + L".old" + std::to_wstring(GetTickCount64() + attempt);
      if (MoveFileExW(wto.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
        break;
      const DWORD a = GetLastError();
      if (a != ERROR_FILE_EXISTS && a != ERROR_ALREADY_EXISTS)
        return ErrorFromWindows(e);
    }
    if (!MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_WRITE_THROUGH)) {
      const int r = LastError();
      MoveFileExW(aside.c_str(), wto.c_str(), MOVEFILE_WRITE_THROUGH);
      return r;
    }
    Delete(aside);
    return 0;
  }

  int Remove(const std::string& path) override {
    return Delete(WideFromUtf8(path)) ? 0 : LastError();
  }

  int CreateFolder(const std::string& path) override {
    const std::wstring wide = WideFromUtf8(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return 0;
    const int err = LastError();
    const DWORD a = GetFileAttributesW(wide.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return 0;
    return err;
  }

  int RemoveFolder(const std::string& path) override {
    return RemoveDirectoryW(WideFromUtf8(path).c_str()) ? 0 : LastError();
  }

  bool IsOrdinaryFile(const std::string& path) override {
    const DWORD a = GetFileAttributesW(WideFromUtf8(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES &&
           (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  }

  int FileSize(const std::string& path, uint64_t* size,
               bool* ordinary) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard,
                              &data)) {
      return LastError();
    }
    *size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    *ordinary = (data.dwFileAttributes &
                 (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    return 0;
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!Identify(a, &ia) || !Identify(b, &ib)) return a == b;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
  }

  int ListFolder(const std::string& folder,
                 std::vector<std::string>* names) override {
    names->clear();
    std::string pattern = folder.empty() ? std::string(".") : folder;
    pattern += "\\*";
    WIN32_FIND_DATAW found;
    HANDLE f = FindFirstFileW(WideFromUtf8(pattern).c_str(), &found);
    if (f == INVALID_HANDLE_VALUE) return LastError();
    do {
      std::string name = Utf8FromWide(found.cFileName);
      if (name != "." && name != "..") names->push_back(name);
    } while (FindNextFileW(f, &found));
    const DWORD e = GetLastError();
    FindClose(f);
    return e == ERROR_NO_MORE_FILES ? 0 : ErrorFromWindows(e);
  }

  int FreeSpace(const std::string& folder, uint64_t* bytes) override {
    // What the caller may use: disk quotas taken into account.
    ULARGE_INTEGER available;
    const std::wstring path = WideFromUtf8(folder.empty() ? std::string(".") : folder);
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr))
      return LastError();
    *bytes = available.QuadPart;
    return 0;
  }

  // A file is flushed through a handle that may write; a folder's entries
  // are kept by the file system's own journal, so there is nothing to do.
  int Sync(const std::string& path) override {
    const std::wstring wide = WideFromUtf8(path);
    const DWORD a = GetFileAttributesW(wide.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return LastError();
    if (a & FILE_ATTRIBUTE_DIRECTORY) return 0;
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    const int r = FlushFileBuffers(h) ? 0 : LastError();
    CloseHandle(h);
    return r;
  }

  // A folder cannot be locked as such here: the lock is a hidden file of its
  // own in it, opened sharing nothing (so another open fails with a sharing
  // violation) and deleted on close, so the system removes it when its
  // handle closes, which the end of the process does however it ends.
  int LockFolder(const std::string& folder, FileHandle* handle) override {
    const std::wstring path =
        WideFromUtf8((folder.empty() ? std::string(".") : folder) + "\\" +
             kFolderLockName);
    for (int attempt = 0;; ++attempt) {
      HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                             0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                             nullptr);
      if (h != INVALID_HANDLE_VALUE)
        return Adopt(h, GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                     Locking::kNone, /*cut=*/false, handle);
      const DWORD e = GetLastError();
      // The lock file of a run that has just ended refuses opens while its
      // deletion is pending; that lasts a moment only.
      if (e == ERROR_ACCESS_DENIED && attempt < kDeletePendingAttempts) {
        Sleep(kDeletePendingWaitMs);
        continue;
      }
      return ErrorFromWindows(e);
    }
  }

  // Calls that reach a handle look it up under mu_: any thread may make
  // them.
  BackgroundWork& Background() override { return background_; }

 private:
  // Whether a file's direct writes have been asked for yet, and how they
  // were answered.
  enum class Direct { kNotAsked, kTaken, kRefused };

  struct Slot {
    HANDLE handle = nullptr;
    uint64_t position = 0;  // for Read and Write
    bool locked = false;
    // What `handle` was opened with, for its unbuffered twin.
    DWORD access = 0;
    DWORD share = 0;
    Direct direct_state = Direct::kNotAsked;
    HANDLE direct = nullptr;  // kTaken: the unbuffered handle
  };

  // Takes `h` (opened for `access`, sharing `share`) into the table, locking
  // it (and cutting it to empty) first when asked; closes it on failure.
  int Adopt(HANDLE h, DWORD access, DWORD share, Locking locking, bool cut,
            FileHandle* handle) {
    const bool lock = locking == Locking::kExclusive;
    if (lock) {
      const int r = Lock(h);
      if (r != 0) {
        CloseHandle(h);
        return r;
      }
    }
    if (cut) {
      FILE_END_OF_FILE_INFO eof;
      eof.EndOfFile.QuadPart = 0;
      if (!SetFileInformationByHandle(h, FileEndOfFileInfo, &eof,
                                      sizeof eof)) {
        const int r = LastError();
        if (lock) Unlock(h);
        CloseHandle(h);
        return r;
      }
    }
    std::lock_guard<std::mutex> guard(mu_);
    size_t i = 0;
    while (i < slots_.size() && slots_[i].handle != nullptr) ++i;
    if (i == slots_.size()) slots_.emplace_back();
    slots_[i] = Slot{h, 0, lock, access, share, Direct::kNotAsked, nullptr};
    *handle = static_cast<FileHandle>(i);
    return 0;
  }

  HANDLE Get(FileHandle handle) {
    std::lock_guard<std::mutex> guard(mu_);
    if (handle < 0 || static_cast<size_t>(handle) >= slots_.size())
      return nullptr;
    return slots_[handle].handle;
  }

  uint64_t* Position(FileHandle handle) {
    std::lock_guard<std::mutex> guard(mu_);
    if (handle < 0 || static_cast<size_t>(handle) >= slots_.size() ||
        slots_[handle].handle == nullptr)
      return nullptr;
    return &slots_[handle].position;
  }

  // The unbuffered handle of `handle`, opened at the first call; null when
  // the file takes no direct writes. Page writers on their threads ask too:
  // the slot is looked at under mu_. A refused file keeps its unbuffered
  // handle (if any) until it closes, as another thread may still be writing
  // through it.
  HANDLE DirectHandle(FileHandle handle) {
    std::lock_guard<std::mutex> guard(mu_);
    if (handle < 0 || static_cast<size_t>(handle) >= slots_.size() ||
        slots_[handle].handle == nullptr)
      return nullptr;
    Slot& slot = slots_[handle];
    if (slot.direct_state == Direct::kNotAsked) {
      slot.direct_state = Direct::kRefused;
      const DWORD sector = SectorSize(slot.handle);
      // A volume that does not say is asked by the writes themselves.
      if (sector == 0 || kDirectAlignment % sector == 0) {
        HANDLE h = ReOpenFile(slot.handle, slot.access, slot.share,
                              FILE_FLAG_NO_BUFFERING);
        if (h != INVALID_HANDLE_VALUE) {
          slot.direct = h;
          slot.direct_state = Direct::kTaken;
        }
      }
    }
    return slot.direct_state == Direct::kTaken ? slot.direct : nullptr;
  }

  void RefuseDirect(FileHandle handle) {
    std::lock_guard<std::mutex> guard(mu_);
    if (handle >= 0 && static_cast<size_t>(handle) < slots_.size() &&
        slots_[handle].handle != nullptr)
      slots_[handle].direct_state = Direct::kRefused;
  }

  static bool Identify(const std::string& path,
                       BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), 0, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, info);
    CloseHandle(h);
    return ok;
  }

  const bool direct_wanted_ = DirectWritesWanted();
  std::mutex mu_;
  // Slots are only appended to, and a deque keeps the ones there in place
  // as it grows: a Position pointer stays valid for the call that took it
  // even while another thread opens a file (the database of --sqlite is
  // partly made on a thread of its own).
  std::deque<Slot> slots_;
  // Last, so ended first, while the slots still stand.
  BackgroundWork background_{WorkOn::kWorkers};
};

}  // namespace

FileSystem& PlatformFileSystem() {
  static WindowsFileSystem* fs = new WindowsFileSystem;
  return *fs;
}

}  // namespace lumbrak
