// The one door between the program and the platform's files. Every open,
// create, read, write, truncate, rename, delete and lock of the program, and
// every question about free disk space, goes through a FileSystem, so that
//   - tests can put a FaultInjectingFileSystem in front of the real one and
//     fail the N-th call of a kind (a full disk, an I/O error, a refused
//     permission, a short write), and
//   - a build for another platform supplies its own implementation without
//     touching the layers above.
//
// The process has one current file system (CurrentFileSystem), replaced for a
// scope by ScopedFileSystem. It is process-wide rather than passed down
// because every layer from the page cache to the import stages opens files,
// and a parameter threaded through all of them would change every signature
// for the sake of tests alone.
//
// Errors are values: 0 for success, otherwise an errno-style number (ENOENT,
// EACCES, ENOSPC, EIO, ...). kSharingViolation stands for "another process
// holds the lock". Implementations for other platforms map their own codes
// onto these numbers. No call reports through the error path; the callers
// decide what a failure means.
//
// Handles are small non-negative integers owned by the file system that
// handed them out; -1 is never a valid handle.
#ifndef LUMBRAK_BASE_FILE_SYSTEM_H_
#define LUMBRAK_BASE_FILE_SYSTEM_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "background/background_work.h"

namespace lumbrak {

// Another process holds the file's exclusive lock (the value that other
// programs of the platform show for a sharing violation).
inline constexpr int kSharingViolation = 32;

// A write past the platform's cache that the file system does not take
// (WriteAtDirect): the bytes are to be written the ordinary way.
#ifdef EOPNOTSUPP
inline constexpr int kDirectRefused = EOPNOTSUPP;
#else
inline constexpr int kDirectRefused = 95;
#endif
// What the buffer, offset and length of a direct write are multiples of.
inline constexpr size_t kDirectAlignment = 4096;

// Whether a direct write of `len` bytes from `data` at `offset` is aligned
// as the platforms require.
inline bool DirectWriteAligned(uint64_t offset, const void* data, size_t len) {
  return offset % kDirectAlignment == 0 && len % kDirectAlignment == 0 &&
         reinterpret_cast<uintptr_t>(data) % kDirectAlignment == 0;
}

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

enum class OpenMode {
  kRead,       // existing file, reads only
  kReadWrite,  // existing file, reads and writes
};

enum class CreateMode {
  kWrite,      // created or cut to empty; writes only
  kReadWrite,  // created or cut to empty; reads and writes
};

enum class Locking {
  kNone,
  // An exclusive lock, taken without waiting; held until the handle closes.
  // Fails with kSharingViolation while another process holds it. A created
  // file is cut to empty only once the lock is held.
  kExclusive,
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file. On success *handle is set and 0 returned.
  virtual int Open(const std::string& path, OpenMode mode, Locking locking,
                   FileHandle* handle) = 0;
  // Creates `path` (mode 0666 less the umask) or cuts an existing one to
  // empty.
  virtual int Create(const std::string& path, CreateMode mode, Locking locking,
                     FileHandle* handle) = 0;
  // Creates a new, unique file in the folder of `beside` (its name starts
  // with that of `beside`), with the permissions of `beside` when that
  // exists, open for reads and writes. Its name goes to *path. Used to build
  // a file in full before it replaces `beside` by Rename.
  virtual int CreateTemporary(const std::string& beside, std::string* path,
                              FileHandle* handle) = 0;

  // Positional reads and writes; they do not move the sequential position.
  // A read stops short only at the end of the file (*done < len, 0 returned).
  // A write that cannot place every byte returns an error (ENOSPC when the
  // platform took fewer bytes without one); *done says how many reached the
  // file.
  virtual int ReadAt(FileHandle handle, uint64_t offset, void* buffer,
                     size_t len, size_t* done) = 0;
  virtual int WriteAt(FileHandle handle, uint64_t offset, const void* data,
                      size_t len, size_t* done) = 0;
  // A positional write straight to the disk, past the platform's cache, for
  // a caller that keeps its own cache of the file's pages: the platform then
  // neither copies the bytes nor holds them twice. `data`, `offset` and `len`
  // are multiples of kDirectAlignment. Otherwise as WriteAt, with one more
  // answer: kDirectRefused when this file system, or this file, takes no
  // such writes (the file system cannot, or they are switched off); the
  // bytes from *done on are then for WriteAt. A file refused once is refused
  // from then on. It promises nothing more than WriteAt does: what is to be
  // durable still needs Sync.
  virtual int WriteAtDirect(FileHandle handle, uint64_t offset,
                            const void* data, size_t len, size_t* done) {
    (void)handle;
    (void)offset;
    (void)data;
    (void)len;
    *done = 0;
    return kDirectRefused;
  }
  // One piece of a gathered direct write: `len` bytes at `data`.
  struct DirectPiece {
    const void* data;
    size_t len;
  };
  // WriteAtDirect of the pieces one after another, from `offset` on, as one
  // transfer where the platform can: a disk takes one large write far
  // faster than many small ones. Every piece is aligned as WriteAtDirect
  // asks; *done counts the bytes placed over all of them, and after
  // kDirectRefused the bytes from *done on are for WriteAt. By default the
  // pieces are written one by one with WriteAtDirect.
  virtual int WriteAtDirectPieces(FileHandle handle, uint64_t offset,
                                  const DirectPiece* pieces, size_t count,
                                  size_t* done) {
    *done = 0;
    for (size_t i = 0; i < count; ++i) {
      size_t placed = 0;
      const int err = WriteAtDirect(handle, offset + *done, pieces[i].data,
                                    pieces[i].len, &placed);
      *done += placed;
      if (err != 0) return err;
    }
    return 0;
  }
  // Sequential reads and writes from the handle's own position, with the
  // same rules.
  virtual int Read(FileHandle handle, void* buffer, size_t len,
                   size_t* done) = 0;
  virtual int Write(FileHandle handle, const void* data, size_t len,
                    size_t* done) = 0;

  // The file's size in bytes, and whether it is an ordinary file (not a
  // folder or a device).
  virtual int Size(FileHandle handle, uint64_t* size, bool* ordinary) = 0;
  // Cuts or extends the file to `len` bytes.
  virtual int Truncate(FileHandle handle, uint64_t len) = 0;
  // Releases the handle (and its lock) in every case; an error says that
  // written data may not have reached the disk.
  virtual int Close(FileHandle handle) = 0;

  // Replaces `to` by `from` in one step (`to` may exist).
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;

  // True when `path` names an ordinary file.
  virtual bool IsOrdinaryFile(const std::string& path) = 0;
  // What Size says of an open file, for the file named `path`, without
  // opening it.
  virtual int FileSize(const std::string& path, uint64_t* size,
                       bool* ordinary) = 0;
  // True when both names lead to the same file; names that do not exist are
  // compared as text.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // The names (not paths) of the entries of `folder`, in no order.
  virtual int ListFolder(const std::string& folder,
                         std::vector<std::string>* names) = 0;
  // Makes a folder (0 when one of that name is there already), and removes
  // an empty one. A file system without folders answers ENOSYS.
  virtual int CreateFolder(const std::string& path) {
    (void)path;
    return ENOSYS;
  }
  virtual int RemoveFolder(const std::string& path) {
    (void)path;
    return ENOSYS;
  }

  // The bytes this user may still write on the file system that holds
  // `folder` (what is reserved for the administrator not counted). A file
  // system that cannot tell answers ENOSYS.
  virtual int FreeSpace(const std::string& folder, uint64_t* bytes) {
    (void)folder;
    (void)bytes;
    return ENOSYS;
  }

  // Makes what was written to the file at `path`, or the entries of the
  // folder at `path`, durable: on the disk, not only in the platform's
  // cache. A file system that cannot tell answers ENOSYS.
  virtual int Sync(const std::string& path) {
    (void)path;
    return ENOSYS;
  }
  // Starts the writing of what was written to the file at `path` and does
  // not wait: a hint before Sync of many files, so that they go to the
  // disk together and each Sync has less to wait for. Reports nothing;
  // the Sync that follows does.
  virtual void StartSync(const std::string& path) { (void)path; }

  // A hint that the program will not read back what it writes through
  // `handle` (an output streamed out, read by other programs later): what
  // has reached the disk may leave the platform's cache as the writing goes
  // on. Changes no byte, reports nothing; a read is only slower.
  virtual void WillNotReread(FileHandle handle) { (void)handle; }

  // The owner of the work this file system's callers have done beside
  // their own thread (page writes, sorts of index runs), and with it the
  // choice of where that work runs (WorkOn). The default runs it on the
  // calling thread, in the order of the calls. A file system that takes
  // calls from any thread may own one that runs on workers instead: it
  // declares it as its last member, so that the workers end, their writes
  // made, while the rest of the file system still stands.
  virtual BackgroundWork& Background() { return on_caller_; }

  // Takes `folder` for this process alone: a lock that the platform lets go
  // when the handle closes or the process ends, however it ends (a kill or a
  // crash included). kSharingViolation while another process holds it. It
  // leaves no file of its own in the folder once let go. Close releases it.
  // A file system that cannot lock folders answers ENOSYS.
  virtual int LockFolder(const std::string& folder, FileHandle* handle) {
    (void)folder;
    (void)handle;
    return ENOSYS;
  }

 private:
  BackgroundWork on_caller_{WorkOn::kCaller};
};

// The platform's own files.
FileSystem& PlatformFileSystem();

// The file system the program uses now: the platform's unless a
// ScopedFileSystem replaced it.
FileSystem& CurrentFileSystem();

// Makes `fs` the current file system until the scope ends. Scopes nest.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_FILE_SYSTEM_H_
