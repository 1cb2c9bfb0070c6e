#include "tests/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "tests/one_folder_files.h"

namespace lumbrak::testing {

namespace {

constexpr char kTemporaryLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

}  // namespace

MemoryFileSystem::MemoryFileSystem(WorkOn work_on) : background_(work_on) {}

uint64_t MemoryFileSystem::writes() const {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  return writes_;
}

uint64_t MemoryFileSystem::writes_off_its_thread() const {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  return writes_off_its_thread_;
}

std::string MemoryFileSystem::NameOf(const std::string& path) {
  return OneFolderName(path);
}

void MemoryFileSystem::Put(const std::string& name, std::string_view bytes) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // Rewritten in place, as a program that saves over a file does: handles
  // open on it see the new bytes.
  std::shared_ptr<Node>& node = files_[NameOf(name)];
  if (!node) node = std::make_shared<Node>();
  node->bytes.assign(bytes);
}

std::map<std::string, std::string> MemoryFileSystem::Files() const {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  std::map<std::string, std::string> files;
  for (const auto& [name, node] : files_) files[name] = node->bytes;
  return files;
}

const std::string* MemoryFileSystem::Bytes(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  auto it = files_.find(NameOf(name));
  return it == files_.end() ? nullptr : &it->second->bytes;
}

MemoryFileSystem::OpenFile* MemoryFileSystem::Find(FileHandle handle) {
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

FileHandle MemoryFileSystem::Adopt(OpenFile file) {
  const FileHandle h = next_handle_++;
  open_[h] = std::move(file);
  return h;
}

int MemoryFileSystem::TakeLock(Node& node, FileHandle handle) {
  if (node.lock_holder != kNoFile && node.lock_holder != handle)
    return kSharingViolation;
  node.lock_holder = handle;
  return 0;
}

int MemoryFileSystem::Open(const std::string& path, OpenMode mode,
                           Locking locking, FileHandle* handle) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  const std::string name = NameOf(path);
  if (name == kOneFolder) {
    // A folder opens for reading only, as on POSIX.
    if (mode != OpenMode::kRead) return EISDIR;
    *handle = Adopt(OpenFile{nullptr, 0, true, false});
    return 0;
  }
  auto it = files_.find(name);
  if (it == files_.end()) return ENOENT;
  Node& node = *it->second;
  if (locking == Locking::kExclusive && node.lock_holder != kNoFile)
    return kSharingViolation;
  const FileHandle h =
      Adopt(OpenFile{it->second, 0, true, mode == OpenMode::kReadWrite});
  if (locking == Locking::kExclusive) TakeLock(node, h);
  *handle = h;
  return 0;
}

int MemoryFileSystem::Create(const std::string& path, CreateMode mode,
                             Locking locking, FileHandle* handle) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  const std::string name = NameOf(path);
  if (name.empty()) return ENOENT;
  if (name == kOneFolder) return EISDIR;
  std::shared_ptr<Node>& slot = files_[name];
  if (!slot) slot = std::make_shared<Node>();
  // A locked file is cut only once the lock is held.
  if (locking == Locking::kExclusive && slot->lock_holder != kNoFile)
    return kSharingViolation;
  const FileHandle h =
      Adopt(OpenFile{slot, 0, mode == CreateMode::kReadWrite, true});
  if (locking == Locking::kExclusive) TakeLock(*slot, h);
  slot->bytes.clear();
  *handle = h;
  return 0;
}

int MemoryFileSystem::CreateTemporary(const std::string& beside,
                                      std::string* path, FileHandle* handle) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  const std::string name = NameOf(beside);
  if (name.empty()) return ENOENT;
  std::string candidate;
  do {
    // Six letters and digits after a dot, as the platform's names have.
    unsigned n = ++temporaries_;
    std::string letters(6, '0');
    for (size_t i = letters.size(); i-- > 0; n /= 36)
      letters[i] = kTemporaryLetters[n % 36];
    candidate = name + "." + letters;
  } while (files_.count(candidate) != 0);
  auto node = std::make_shared<Node>();
  files_[candidate] = node;
  *handle = Adopt(OpenFile{node, 0, true, true});
  *path = beside.substr(0, beside.size() - NameOf(beside).size()) + candidate;
  return 0;
}

int MemoryFileSystem::ReadAt(FileHandle handle, uint64_t offset, void* buffer,
                             size_t len, size_t* done) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  *done = 0;
  OpenFile* f = Find(handle);
  if (f == nullptr || !f->can_read) return EBADF;
  if (!f->node) return EISDIR;
  const std::string& bytes = f->node->bytes;
  if (offset >= bytes.size()) return 0;
  *done = std::min<uint64_t>(len, bytes.size() - offset);
  std::memcpy(buffer, bytes.data() + offset, *done);
  return 0;
}

int MemoryFileSystem::WriteAt(FileHandle handle, uint64_t offset,
                              const void* data, size_t len, size_t* done) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  *done = 0;
  OpenFile* f = Find(handle);
  if (f == nullptr || !f->can_write || !f->node) return EBADF;
  ++writes_;
  if (std::this_thread::get_id() != made_on_) ++writes_off_its_thread_;
  std::string& bytes = f->node->bytes;
  if (bytes.size() < offset + len) bytes.resize(offset + len, '\0');
  std::memcpy(bytes.data() + offset, data, len);
  *done = len;
  return 0;
}

int MemoryFileSystem::Read(FileHandle handle, void* buffer, size_t len,
                           size_t* done) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  OpenFile* f = Find(handle);
  if (f == nullptr) return EBADF;
  const int err = ReadAt(handle, f->position, buffer, len, done);
  f->position += *done;
  return err;
}

int MemoryFileSystem::Write(FileHandle handle, const void* data, size_t len,
                            size_t* done) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  OpenFile* f = Find(handle);
  if (f == nullptr) return EBADF;
  const int err = WriteAt(handle, f->position, data, len, done);
  f->position += *done;
  return err;
}

int MemoryFileSystem::Size(FileHandle handle, uint64_t* size, bool* ordinary) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  OpenFile* f = Find(handle);
  if (f == nullptr) return EBADF;
  *size = f->node ? f->node->bytes.size() : 0;
  *ordinary = f->node != nullptr;
  return 0;
}

int MemoryFileSystem::Truncate(FileHandle handle, uint64_t len) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  OpenFile* f = Find(handle);
  if (f == nullptr) return EBADF;
  // ftruncate on a descriptor not open for writing.
  if (!f->can_write || !f->node) return EINVAL;
  f->node->bytes.resize(len, '\0');
  return 0;
}

int MemoryFileSystem::Close(FileHandle handle) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  auto it = open_.find(handle);
  if (it == open_.end()) return EBADF;
  if (it->second.node && it->second.node->lock_holder == handle)
    it->second.node->lock_holder = kNoFile;
  if (folder_lock_ == handle) folder_lock_ = kNoFile;
  open_.erase(it);
  return 0;
}

int MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  const std::string a = NameOf(from), b = NameOf(to);
  if (a.empty() || b.empty()) return ENOENT;
  if (a == kOneFolder || b == kOneFolder) return EBUSY;
  auto it = files_.find(a);
  if (it == files_.end()) return ENOENT;
  if (a == b) return 0;
  // Handles open on the file replaced keep it, as on POSIX.
  files_[b] = it->second;
  files_.erase(a);
  return 0;
}

int MemoryFileSystem::Remove(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  const std::string name = NameOf(path);
  if (name == kOneFolder) return EISDIR;
  return files_.erase(name) == 1 ? 0 : ENOENT;
}

bool MemoryFileSystem::IsOrdinaryFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  return files_.count(NameOf(path)) != 0;
}

int MemoryFileSystem::FileSize(const std::string& path, uint64_t* size,
                               bool* ordinary) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  return OneFolderFileSize(files_, path, size, ordinary);
}

bool MemoryFileSystem::SameFile(const std::string& a, const std::string& b) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  return OneFolderSameFile(files_, a, b);
}

int MemoryFileSystem::ListFolder(const std::string& folder,
                                 std::vector<std::string>* names) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  return OneFolderList(files_, folder, names);
}

int MemoryFileSystem::FreeSpace(const std::string& folder, uint64_t* bytes) {
  return OneFolderFreeSpace(folder, bytes);
}

int MemoryFileSystem::Sync(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  const std::string name = NameOf(path);
  return name == kOneFolder || files_.count(name) != 0 ? 0 : ENOENT;
}

int MemoryFileSystem::LockFolder(const std::string& folder,
                                 FileHandle* handle) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  if (NameOf(folder) != kOneFolder) return ENOENT;
  if (folder_lock_ != kNoFile) return kSharingViolation;
  folder_lock_ = Adopt(OpenFile{nullptr, 0, false, false});
  *handle = folder_lock_;
  return 0;
}

}  // namespace lumbrak::testing
