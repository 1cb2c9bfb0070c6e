/*
 * Simulates one folder in memory twice over: the state a program works on, and the state a disk
 * would hold after losing power. Writes and name changes take effect at once in the first and are
 * also queued as pending; Sync moves them into the second. When the count of syncs or of writes to
 * a file reaches the armed point, CutNow combines the durable state with none or some of the
 * pending changes and stores the result. Public methods that touch shared state hold mu_
 * throughout, and the private helpers that use it expect it held, because the mutex is not
 * recursive.
 */
#include "tests/power_cut_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>

#include "tests/one_folder_files.h"

namespace lumbrak::testing {

namespace {

constexpr char kTemporaryLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// The unit a disk writes whole: a write torn by a cut keeps whole sectors
// of the file.
constexpr uint64_t kSector = 512;

// Writes past the end first grow the string, and resize fills any gap with zero bytes, as a hole
// in a file reads.
void Apply(std::string& bytes, uint64_t offset, std::string_view data) {
  if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size());
  std::memcpy(bytes.data() + offset, data.data(), data.size());
}

}  // namespace

std::string PowerCutFileSystem::NameOf(const std::string& path) {
  return OneFolderName(path);
}

// One node goes into both folders with equal bytes and nothing pending, so any cut keeps the file.
// It adds nothing to the write or sync counts.
void PowerCutFileSystem::Put(const std::string& name, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  auto node = std::make_shared<Node>();
  node->bytes.assign(bytes);
  node->durable.assign(bytes);
  files_[NameOf(name)] = node;
  durable_files_[NameOf(name)] = node;
}

std::map<std::string, std::string> PowerCutFileSystem::Files() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::map<std::string, std::string> files;
  for (const auto& [name, node] : files_) files[name] = node->bytes;
  return files;
}

// The point is matched by equality as the counts rise, so an n already passed does not fire.
// Arming again replaces the point, but cut_ is not reset, so one object has at most one cut.
void PowerCutFileSystem::Arm(const CutPoint& cut) {
  std::lock_guard<std::mutex> lock(mu_);
  armed_ = cut;
}

bool PowerCutFileSystem::cut() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cut_;
}

std::map<std::string, std::string> PowerCutFileSystem::AfterCut() const {
  std::lock_guard<std::mutex> lock(mu_);
  return after_cut_;
}

int PowerCutFileSystem::syncs() const {
  std::lock_guard<std::mutex> lock(mu_);
  return syncs_;
}

std::map<std::string, int> PowerCutFileSystem::writes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return writes_;
}

void PowerCutFileSystem::TakeDirectWrites() {
  std::lock_guard<std::mutex> lock(mu_);
  take_direct_ = true;
}

std::vector<CutPoint> PowerCutFileSystem::direct_writes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return direct_writes_;
}

// Must run after the write has joined the node's pending list, so that a cut at this very write
// can keep, tear or drop it.
void PowerCutFileSystem::CountWrite(const std::string& name) {
  const int n = ++writes_[name];
  if (armed_ && !cut_ && armed_->file == name && armed_->n == n) CutNow();
}

// Needs armed_ set and mu_ held. It only reads the live and durable state, which is why the run
// can go on unchanged afterwards.
void PowerCutFileSystem::CutNow() {
  cut_ = true;
  after_cut_.clear();
  // A name can be durable while its bytes are not: a file created and written, followed by a
  // folder sync alone, appears here as empty.
  if (!armed_->seed) {
    for (const auto& [name, node] : durable_files_)
      after_cut_[name] = node->durable;
    return;
  }
  // One generator serves every choice, drawn in the order of the changes and then of the file
  // names, so the same history and seed give the same folder.
  std::mt19937 rng(*armed_->seed);
  auto coin = [&rng] { return (rng() & 1) != 0; };
  // The names: a subset of the changes, in their order; one that finds
  // nothing to act on (its file's create was lost) is lost too.
  Folder names = durable_files_;
  for (const NameChange& c : name_changes_) {
    if (!coin()) continue;
    switch (c.kind) {
      case NameChange::Kind::kCreate:
        names[c.to] = c.node;
        break;
      case NameChange::Kind::kRename:
        // If t.000001 was created and renamed to t, and the create is dropped, the rename finds no
        // source and t keeps its old node. The node is copied out first because erase invalidates
        // the iterator.
        if (auto it = names.find(c.from); it != names.end()) {
          auto node = it->second;
          names.erase(it);
          names[c.to] = node;
        }
        break;
      case NameChange::Kind::kRemove:
        names.erase(c.from);
        break;
    }
  }
  // The bytes: a subset of each file's writes, in their order, now and
  // then one torn at a sector boundary.
  std::map<const Node*, std::string> contents;
  for (const auto& [name, node] : names) {
    // Keyed by node, so a file's writes are drawn once however many names lead to it. The map is
    // not iterated, so pointer values cannot affect the result.
    auto [it, fresh] = contents.try_emplace(node.get(), node->durable);
    if (fresh) {
      std::string& bytes = it->second;
      for (const PendingWrite& w : node->pending) {
        if (!coin()) continue;
        if (w.resize) {
          bytes.resize(w.offset);
          continue;
        }
        std::string_view data = w.bytes;
        // The first sector boundary strictly after the write's start: offset 100 gives 512, and
        // offset 512 gives 1024.
        const uint64_t first = (w.offset / kSector + 1) * kSector;
        const uint64_t end = w.offset + data.size();
        // Only a write that crosses a boundary can be torn, and then one time in four. A write
        // within a single sector is kept or lost whole.
        if (first < end && rng() % 4 == 0) {
          // Counts the boundaries strictly inside the write. For offset 100 and 2048 bytes, end is
          // 2148 and first is 512, so 1635 / 512 + 1 = 4: 512, 1024, 1536 and 2048. Choosing 512
          // keeps the first 412 bytes. The "end - 1" leaves out a boundary at the very end, where
          // nothing would be torn off.
          const uint64_t boundaries = (end - 1 - first) / kSector + 1;
          const uint64_t at = first + (rng() % boundaries) * kSector;
          data = data.substr(0, at - w.offset);
        }
        Apply(bytes, w.offset, data);
      }
    }
    after_cut_[name] = it->second;
  }
}

// The pointer stays valid while other handles are opened, since map insertion moves no elements,
// but not past the Close of this one.
PowerCutFileSystem::OpenFile* PowerCutFileSystem::Find(FileHandle handle) {
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

// Numbers go up and are not reused after Close, so a stale handle gets EBADF instead of reaching
// another file.
FileHandle PowerCutFileSystem::Adopt(OpenFile file) {
  const FileHandle h = next_handle_++;
  open_[h] = std::move(file);
  return h;
}

int PowerCutFileSystem::Open(const std::string& path, OpenMode mode,
                             Locking locking, FileHandle* handle) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string name = NameOf(path);
  // The folder's handle has no node. It is marked readable so that a read through it reports
  // EISDIR, not EBADF.
  if (name == kOneFolder) {
    if (mode != OpenMode::kRead) return EISDIR;
    *handle = Adopt(OpenFile{nullptr, name, 0, true, false});
    return 0;
  }
  auto it = files_.find(name);
  if (it == files_.end()) return ENOENT;
  Node& node = *it->second;
  // The lock is checked only when exclusive access is asked for; an open without locking succeeds
  // on a locked file.
  if (locking == Locking::kExclusive && node.lock_holder != kNoFile)
    return kSharingViolation;
  const FileHandle h =
      Adopt(OpenFile{it->second, name, 0, true, mode == OpenMode::kReadWrite});
  if (locking == Locking::kExclusive) node.lock_holder = h;
  *handle = h;
  return 0;
}

int PowerCutFileSystem::Create(const std::string& path, CreateMode mode,
                               Locking locking, FileHandle* handle) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string name = NameOf(path);
  if (name.empty()) return ENOENT;
  if (name == kOneFolder) return EISDIR;
  // An existing file keeps its node, and with it its lock, its durable bytes and its other open
  // handles. Only a new name is recorded as a change to the folder.
  std::shared_ptr<Node>& slot = files_[name];
  if (!slot) {
    slot = std::make_shared<Node>();
    name_changes_.push_back({NameChange::Kind::kCreate, "", name, slot});
  }
  // Comes before the truncation below, so a refused create leaves the file's bytes alone.
  if (locking == Locking::kExclusive && slot->lock_holder != kNoFile)
    return kSharingViolation;
  const FileHandle h =
      Adopt(OpenFile{slot, name, 0, mode == CreateMode::kReadWrite, true});
  if (locking == Locking::kExclusive) slot->lock_holder = h;
  // Emptying is a pending resize to length 0, so a cut can bring the old bytes back. It is not
  // numbered as a write. A file already empty needs no record, as whatever emptied it is synced or
  // pending already.
  if (!slot->bytes.empty()) {
    slot->bytes.clear();
    slot->pending.push_back(PendingWrite{0, "", true});
  }
  *handle = h;
  return 0;
}

int PowerCutFileSystem::CreateTemporary(const std::string& beside,
                                        std::string* path, FileHandle* handle) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string name = NameOf(beside);
  if (name.empty() || name == kOneFolder) return ENOENT;
  std::string candidate;
  // Names come from a counter written as six base-36 digits, not from chance: the first for "t" is
  // t.000001 and the 36th is t.000010. Runs that make the same calls get the same names, so a cut
  // point can name a temporary file in advance. Names already taken are skipped.
  do {
    unsigned n = ++temporaries_;
    std::string letters(6, '0');
    for (size_t i = letters.size(); i-- > 0; n /= 36)
      letters[i] = kTemporaryLetters[n % 36];
    candidate = name + "." + letters;
  } while (files_.count(candidate) != 0);
  auto node = std::make_shared<Node>();
  files_[candidate] = node;
  name_changes_.push_back({NameChange::Kind::kCreate, "", candidate, node});
  *handle = Adopt(OpenFile{node, candidate, 0, true, true});
  *path = beside.substr(0, beside.size() - name.size()) + candidate;
  return 0;
}

int PowerCutFileSystem::ReadAtLocked(FileHandle handle, uint64_t offset,
                                     void* buffer, size_t len, size_t* done) {
  *done = 0;
  OpenFile* f = Find(handle);
  if (f == nullptr || !f->can_read) return EBADF;
  if (!f->node) return EISDIR;
  const std::string& bytes = f->node->bytes;
  // Reading at or past the end succeeds with *done at 0. A read that starts before the end may be
  // short: 4 bytes asked at offset 8 of a 10-byte file give 2.
  if (offset >= bytes.size()) return 0;
  *done = std::min<uint64_t>(len, bytes.size() - offset);
  std::memcpy(buffer, bytes.data() + offset, *done);
  return 0;
}

int PowerCutFileSystem::WriteAtLocked(FileHandle handle, uint64_t offset,
                                      const void* data, size_t len,
                                      size_t* done) {
  *done = 0;
  OpenFile* f = Find(handle);
  if (f == nullptr || !f->can_write || !f->node) return EBADF;
  // The live bytes and the pending list must change together, since a cut rebuilds the file from
  // durable bytes and pending writes alone. The handle holds the node, so this still works after
  // the file is renamed or removed.
  const std::string_view bytes(static_cast<const char*>(data), len);
  Apply(f->node->bytes, offset, bytes);
  f->node->pending.push_back(PendingWrite{offset, std::string(bytes), false});
  *done = len;
  // Counted under the handle's own name, which a later Rename does not alter.
  CountWrite(f->name);
  return 0;
}

int PowerCutFileSystem::ReadAt(FileHandle handle, uint64_t offset, void* buffer,
                               size_t len, size_t* done) {
  std::lock_guard<std::mutex> lock(mu_);
  return ReadAtLocked(handle, offset, buffer, len, done);
}

int PowerCutFileSystem::WriteAt(FileHandle handle, uint64_t offset,
                                const void* data, size_t len, size_t* done) {
  std::lock_guard<std::mutex> lock(mu_);
  return WriteAtLocked(handle, offset, data, len, done);
}

// Kept as a write to the disk's cache, like any other: what survives a cut
// is decided at the cut (CutNow), from the pending writes alone.
int PowerCutFileSystem::WriteAtDirect(FileHandle handle, uint64_t offset,
                                      const void* data, size_t len,
                                      size_t* done) {
  std::lock_guard<std::mutex> lock(mu_);
  *done = 0;
  // A refusal comes before the write is counted, so a caller that falls back to an ordinary write
  // does not shift the numbering.
  if (!take_direct_ || !DirectWriteAligned(offset, data, len))
    return kDirectRefused;
  const int err = WriteAtLocked(handle, offset, data, len, done);
  // The write has just raised writes_[f->name] and mu_ is still held, so that count is this
  // write's own number.
  if (err == 0) {
    const OpenFile* f = Find(handle);
    direct_writes_.push_back(
        CutPoint{.file = f->name, .n = writes_[f->name], .seed = {}});
  }
  return err;
}

int PowerCutFileSystem::Read(FileHandle handle, void* buffer, size_t len,
                             size_t* done) {
  std::lock_guard<std::mutex> lock(mu_);
  OpenFile* f = Find(handle);
  if (f == nullptr) return EBADF;
  const int err = ReadAtLocked(handle, f->position, buffer, len, done);
  // A failed read leaves *done at 0, so the position stays where it was.
  f->position += *done;
  return err;
}

int PowerCutFileSystem::Write(FileHandle handle, const void* data, size_t len,
                              size_t* done) {
  std::lock_guard<std::mutex> lock(mu_);
  OpenFile* f = Find(handle);
  if (f == nullptr) return EBADF;
  const int err = WriteAtLocked(handle, f->position, data, len, done);
  f->position += *done;
  return err;
}

int PowerCutFileSystem::Size(FileHandle handle, uint64_t* size,
                             bool* ordinary) {
  std::lock_guard<std::mutex> lock(mu_);
  OpenFile* f = Find(handle);
  if (f == nullptr) return EBADF;
  *size = f->node ? f->node->bytes.size() : 0;
  *ordinary = f->node != nullptr;
  return 0;
}

int PowerCutFileSystem::Truncate(FileHandle handle, uint64_t len) {
  std::lock_guard<std::mutex> lock(mu_);
  OpenFile* f = Find(handle);
  if (f == nullptr) return EBADF;
  if (!f->can_write || !f->node) return EINVAL;
  f->node->bytes.resize(len, '\0');
  // The new length is stored in offset. Like the emptying in Create, this is not counted in
  // writes_, so no cut can be armed at it.
  f->node->pending.push_back(PendingWrite{len, "", true});
  return 0;
}

int PowerCutFileSystem::Close(FileHandle handle) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = open_.find(handle);
  if (it == open_.end()) return EBADF;
  // Only the handle that took the lock releases it; closing another handle on the same file leaves
  // it held.
  if (it->second.node && it->second.node->lock_holder == handle)
    it->second.node->lock_holder = kNoFile;
  if (folder_lock_ == handle) folder_lock_ = kNoFile;
  open_.erase(it);
  return 0;
}

int PowerCutFileSystem::Rename(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string a = NameOf(from), b = NameOf(to);
  if (a.empty() || b.empty()) return ENOENT;
  if (a == kOneFolder || b == kOneFolder) return EBUSY;
  auto it = files_.find(a);
  if (it == files_.end()) return ENOENT;
  if (a == b) return 0;
  // A file already at the target loses its name here, but durable_files_ may still hold its node,
  // which lets a cut restore it until the folder is synced. Locks do not prevent a rename.
  files_[b] = it->second;
  files_.erase(a);
  name_changes_.push_back({NameChange::Kind::kRename, a, b, nullptr});
  return 0;
}

int PowerCutFileSystem::Remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string name = NameOf(path);
  if (name == kOneFolder) return EISDIR;
  // Only the live name goes. Open handles and the durable folder keep the node alive through their
  // shared pointers.
  if (files_.erase(name) != 1) return ENOENT;
  name_changes_.push_back({NameChange::Kind::kRemove, name, "", nullptr});
  return 0;
}

bool PowerCutFileSystem::IsOrdinaryFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  return files_.count(NameOf(path)) != 0;
}

int PowerCutFileSystem::FileSize(const std::string& path, uint64_t* size,
                                 bool* ordinary) {
  std::lock_guard<std::mutex> lock(mu_);
  return OneFolderFileSize(files_, path, size, ordinary);
}

bool PowerCutFileSystem::SameFile(const std::string& a, const std::string& b) {
  std::lock_guard<std::mutex> lock(mu_);
  return OneFolderSameFile(files_, a, b);
}

int PowerCutFileSystem::ListFolder(const std::string& folder,
                                   std::vector<std::string>* names) {
  std::lock_guard<std::mutex> lock(mu_);
  return OneFolderList(files_, folder, names);
}

// Takes no lock because it reads no member.
int PowerCutFileSystem::FreeSpace(const std::string& folder, uint64_t* bytes) {
  return OneFolderFreeSpace(folder, bytes);
}

int PowerCutFileSystem::Sync(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  ++syncs_;
  // Tested before anything becomes durable, so the work this call was to save still counts as
  // unsynced. The count rises even if the path turns out not to exist.
  if (armed_ && !cut_ && armed_->file.empty() && armed_->n == syncs_) CutNow();
  const std::string name = NameOf(path);
  if (name == kOneFolder) {
    // Saves names only. The maps share nodes, so unsynced bytes stay pending, and a later Sync of
    // a file updates the node that both maps see.
    durable_files_ = files_;
    name_changes_.clear();
    return 0;
  }
  auto it = files_.find(name);
  if (it == files_.end()) return ENOENT;
  Node& node = *it->second;
  // Saves bytes only: a new file synced here but not through its folder is still missing after a
  // worst-case cut.
  node.durable = node.bytes;
  node.pending.clear();
  return 0;
}

int PowerCutFileSystem::LockFolder(const std::string& folder,
                                   FileHandle* handle) {
  std::lock_guard<std::mutex> lock(mu_);
  if (NameOf(folder) != kOneFolder) return ENOENT;
  if (folder_lock_ != kNoFile) return kSharingViolation;
  // The handle has no node and no access rights, so reads and writes through it give EBADF. It
  // serves only to be closed, which frees the folder.
  folder_lock_ = Adopt(OpenFile{nullptr, "", 0, false, false});
  *handle = folder_lock_;
  return 0;
}

}  // namespace lumbrak::testing
