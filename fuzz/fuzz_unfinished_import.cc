// The "tables already exist" path on the files of a killed import. From the
// input: an export, a number N and an option byte. The whole run with
// "import" (import, duplicate removal, network) on files in memory stops
// after its N-th call that changes a file, and its files stay as they stand
// then, nothing rolled back, as after a kill. A run that answers "Y" then
// works on those files, its keys ending at the unfinished-import warning
// as a scripted run's do. That run must
//   - stop at the warning, with nothing written, when the import's mark is
//     among the files;
//   - else end as the same run on the files of the whole import run does:
//     the same status, and every file it writes byte for byte the same;
//   - or, when the import was stopped before it made any table, end with a
//     report.
// Anything else aborts: a network built from half an import.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/file_system.h"
#include "driver/main_procedure.h"
#include "fuzz/fuzz_support.h"
#include "import/unfinished_import.h"
#include "table/header_clock.h"
#include "tests/memory_file_system.h"

namespace {

using lumbrak::FileHandle;
using lumbrak::FileSystem;
using lumbrak::testing::MemoryFileSystem;
using Files = std::map<std::string, std::string>;

constexpr uint8_t kKeepDuplicates = 1;
constexpr uint64_t kNeverStop = UINT64_MAX;

// The memory file system behind a counter of the calls that change a file.
// The call after the `stop_after`-th finds the files as they stand (kept in
// stopped_files()) and fails, as does every call after it, so the run ends
// through the error path without changing them further. It also notes the
// files the run changed, by name; temporary files, whose names depend on
// what the folder held, are left out.
//
// A stop counts the changes in one order, so the import that is stopped
// (and the whole import that counts its changes) runs its page writes on
// the caller: a stop then falls between any two writes, the same one on
// every run. The runs on the tables afterwards stop nowhere and run the
// page writers on their workers.
class StoppingFileSystem : public FileSystem {
 public:
  StoppingFileSystem(MemoryFileSystem& base, uint64_t stop_after)
      : base_(base), stop_after_(stop_after) {}

  // The base's background work: the page writers run where it put them,
  // and their writes come through here.
  lumbrak::BackgroundWork& Background() override { return base_.Background(); }

  uint64_t changes() const { return changes_; }
  bool stopped() const { return stopped_; }
  const Files& stopped_files() const { return stopped_files_; }
  const std::set<std::string>& changed() const { return changed_; }

  int Open(const std::string& path, lumbrak::OpenMode mode,
           lumbrak::Locking locking, FileHandle* handle) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopped_) return EIO;
    const int err = base_.Open(path, mode, locking, handle);
    if (err == 0 && mode == lumbrak::OpenMode::kReadWrite)
      names_[*handle] = path;
    return err;
  }
  int Create(const std::string& path, lumbrak::CreateMode mode,
             lumbrak::Locking locking, FileHandle* handle) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!Change()) return EIO;
    changed_.insert(path);
    const int err = base_.Create(path, mode, locking, handle);
    if (err == 0) names_[*handle] = path;
    return err;
  }
  int CreateTemporary(const std::string& beside, std::string* path,
                      FileHandle* handle) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!Change()) return EIO;
    const int err = base_.CreateTemporary(beside, path, handle);
    if (err == 0) temporaries_.insert(*path);
    return err;
  }
  int ReadAt(FileHandle handle, uint64_t offset, void* buffer, size_t len,
             size_t* done) override {
    std::lock_guard<std::mutex> lock(mu_);
    *done = 0;
    return stopped_ ? EIO : base_.ReadAt(handle, offset, buffer, len, done);
  }
  int WriteAt(FileHandle handle, uint64_t offset, const void* data, size_t len,
              size_t* done) override {
    std::lock_guard<std::mutex> lock(mu_);
    *done = 0;
    if (!Change()) return EIO;
    Written(handle);
    return base_.WriteAt(handle, offset, data, len, done);
  }
  int Read(FileHandle handle, void* buffer, size_t len, size_t* done) override {
    std::lock_guard<std::mutex> lock(mu_);
    *done = 0;
    return stopped_ ? EIO : base_.Read(handle, buffer, len, done);
  }
  int Write(FileHandle handle, const void* data, size_t len,
            size_t* done) override {
    std::lock_guard<std::mutex> lock(mu_);
    *done = 0;
    if (!Change()) return EIO;
    Written(handle);
    return base_.Write(handle, data, len, done);
  }
  int Size(FileHandle handle, uint64_t* size, bool* ordinary) override {
    std::lock_guard<std::mutex> lock(mu_);
    return stopped_ ? EIO : base_.Size(handle, size, ordinary);
  }
  int Truncate(FileHandle handle, uint64_t len) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!Change()) return EIO;
    Written(handle);
    return base_.Truncate(handle, len);
  }
  int Close(FileHandle handle) override {
    std::lock_guard<std::mutex> lock(mu_);
    names_.erase(handle);
    const int err = base_.Close(handle);
    return stopped_ ? EIO : err;
  }
  int Rename(const std::string& from, const std::string& to) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!Change()) return EIO;
    if (!temporaries_.count(from)) changed_.insert(from);
    changed_.insert(to);
    return base_.Rename(from, to);
  }
  int Remove(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!Change()) return EIO;
    if (!temporaries_.count(path)) changed_.insert(path);
    return base_.Remove(path);
  }
  bool IsOrdinaryFile(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mu_);
    return !stopped_ && base_.IsOrdinaryFile(path);
  }
  int FileSize(const std::string& path, uint64_t* size,
               bool* ordinary) override {
    std::lock_guard<std::mutex> lock(mu_);
    return stopped_ ? EIO : base_.FileSize(path, size, ordinary);
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    std::lock_guard<std::mutex> lock(mu_);
    return base_.SameFile(a, b);
  }
  int ListFolder(const std::string& folder,
                 std::vector<std::string>* names) override {
    std::lock_guard<std::mutex> lock(mu_);
    return stopped_ ? EIO : base_.ListFolder(folder, names);
  }
  int FreeSpace(const std::string& folder, uint64_t* bytes) override {
    std::lock_guard<std::mutex> lock(mu_);
    return stopped_ ? EIO : base_.FreeSpace(folder, bytes);
  }
  int Sync(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mu_);
    return stopped_ ? EIO : base_.Sync(path);
  }
  int LockFolder(const std::string& folder, FileHandle* handle) override {
    std::lock_guard<std::mutex> lock(mu_);
    return stopped_ ? EIO : base_.LockFolder(folder, handle);
  }

 private:
  // Counts a call that changes a file; false when the run stops at it.
  bool Change() {
    if (stopped_) return false;
    if (changes_ == stop_after_) {
      stopped_ = true;
      stopped_files_ = base_.Files();
      return false;
    }
    ++changes_;
    return true;
  }
  void Written(FileHandle handle) {
    auto it = names_.find(handle);
    if (it != names_.end() && !temporaries_.count(it->second))
      changed_.insert(it->second);
  }

  // Every call's, whichever thread makes it (the base makes no call back).
  std::mutex mu_;
  MemoryFileSystem& base_;
  const uint64_t stop_after_;
  uint64_t changes_ = 0;
  bool stopped_ = false;
  Files stopped_files_;
  std::map<FileHandle, std::string> names_;  // open for writing
  std::set<std::string> temporaries_;
  std::set<std::string> changed_;
};

struct ImportRun {
  uint64_t changes = 0;  // the calls that changed a file
  bool stopped = false;
  Files files;  // as they stood at the stop, or at the end
};

// The run with "import" on `data_txt`, stopped after `stop_after` changes.
ImportRun RunImportStopped(std::string_view data_txt, uint8_t options,
                    uint64_t stop_after) {
  MemoryFileSystem memory(lumbrak::WorkOn::kCaller);
  memory.Put("data.txt", data_txt);
  StoppingFileSystem fs(memory, stop_after);
  // Enter: import; then remove duplicates or not; a key after the
  // introduction.
  const char* keys = (options & kKeepDuplicates) ? "\rN\r" : "\r\r\r";
  lumbrak::fuzz::RunWithKeys(fs, keys,
                             [](lumbrak::Runtime& rt) { RunMain(rt); });
  ImportRun run;
  run.changes = fs.changes();
  run.stopped = fs.stopped();
  run.files = fs.stopped() ? fs.stopped_files() : memory.Files();
  return run;
}

struct TablesRun {
  lumbrak::RunEnd end;
  Files files;                   // afterwards
  std::set<std::string> changed;  // the names of the files it changed
};

// The run with "Y" on `files`, its keys ending at the warning.
TablesRun RunOnTables(const Files& files, uint8_t options) {
  MemoryFileSystem memory(lumbrak::WorkOn::kWorkers);
  for (const auto& [name, bytes] : files) memory.Put(name, bytes);
  StoppingFileSystem fs(memory, kNeverStop);
  const char* keys = (options & kKeepDuplicates) ? "YN" : "Y\r";
  TablesRun run;
  run.end = lumbrak::fuzz::RunWithKeys(
      fs, keys, [](lumbrak::Runtime& rt) { RunMain(rt); });
  run.files = memory.Files();
  run.changed = fs.changed();
  lumbrak::fuzz::CountWrites(memory);
  return run;
}

// The whole import run on an export and the "Y" run after it; the last few
// are kept, since the fuzzer tries many stops on one export.
struct Reference {
  uint64_t changes = 0;
  TablesRun after;
};

const Reference& ReferenceFor(std::string_view data_txt, uint8_t options) {
  static std::map<std::pair<std::string, uint8_t>, Reference> cache;
  auto key = std::make_pair(std::string(data_txt), options);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (cache.size() >= 64) cache.clear();
  const ImportRun whole = RunImportStopped(data_txt, options, kNeverStop);
  Reference ref;
  ref.changes = whole.changes;
  ref.after = RunOnTables(whole.files, options);
  return cache.emplace(std::move(key), std::move(ref)).first->second;
}

bool HasImportTable(const Files& files) {
  for (const std::string& table : lumbrak::kImportTables) {
    if (files.count(table + ".dbf")) return true;
  }
  return false;
}

std::string_view FileIn(const Files& files, const std::string& name) {
  auto it = files.find(name);
  return it == files.end() ? std::string_view("\0(none)", 7)
                           : std::string_view(it->second);
}

void Require(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Runs a day apart must leave the same header bytes.
  static const lumbrak::HeaderDate kDate{2026, 1, 2};
  lumbrak::FixHeaderDate(&kDate);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumbrak::fuzz::InputReader in(data, size);
  const uint8_t options = in.Byte();
  uint64_t n = in.Byte();
  n |= uint64_t{in.Byte()} << 8;
  n |= uint64_t{in.Byte()} << 16;
  const std::string_view data_txt = in.Rest();

  const Reference& ref = ReferenceFor(data_txt, options);
  // Every stop from before the first change to after the last is reachable.
  const ImportRun killed =
      RunImportStopped(data_txt, options, n % (ref.changes + 1));
  const TablesRun after = RunOnTables(killed.files, options);

  if (killed.files.count(lumbrak::kUnfinishedImportMark)) {
    // Stopped at the warning, nothing written.
    Require(after.end.status == 1 && !after.end.stop_reason.empty());
    Require(after.files == killed.files);
  } else if (!HasImportTable(killed.files)) {
    // Stopped before the import began its tables: no network.
    Require(after.end.status == 1 && after.end.stop_reason.empty());
    Require(!after.files.count("mtrx.net") ||
            FileIn(after.files, "mtrx.net") ==
                FileIn(killed.files, "mtrx.net"));
  } else {
    Require(after.end.status == ref.after.end.status);
    Require(after.end.stop_reason == ref.after.end.stop_reason);
    std::set<std::string> written = ref.after.changed;
    written.insert(after.changed.begin(), after.changed.end());
    for (const std::string& name : written)
      Require(FileIn(after.files, name) == FileIn(ref.after.files, name));
  }
  return 0;
}
