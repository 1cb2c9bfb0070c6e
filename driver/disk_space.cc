#include "driver/disk_space.h"

#include <limits>

#include "base/error.h"
#include "base/file_system.h"
#include "catalogue/folder_names.h"

namespace lumbrak {

namespace {

// The warning stands two rows below the question screen, at its column.
constexpr int kWarningRow = 19;
constexpr int kWarningCol = 3;
constexpr const char* kShortage = "Not enough free disk space: ";
constexpr const char* kGoOnOrStop = "Press Enter to go on anyway, Esc to stop.";

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

// `bytes` in tenths of `unit`, rounded half up.
uint64_t Tenths(uint64_t bytes, uint64_t unit) {
  return bytes / unit * 10 + (bytes % unit * 10 + unit / 2) / unit;
}

std::string TenthsText(uint64_t tenths, const char* unit) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
         " " + unit;
}

// The size of `path` through the file system seam; false when it is no
// ordinary file or cannot be opened.
bool InputSize(FileSystem& fs, const std::string& path, uint64_t* size) {
  // Asked first so that a missing file costs no open: the import's own
  // retry question deals with it.
  if (!fs.IsOrdinaryFile(path)) return false;
  FileHandle h = kNoFile;
  if (fs.Open(path, OpenMode::kRead, Locking::kNone, &h) != 0) return false;
  bool ordinary = false;
  const bool known = fs.Size(h, size, &ordinary) == 0 && ordinary;
  fs.Close(h);  // read-only: nothing can have been lost
  return known;
}

// "about 2.6 GB needed, 1.1 GB free"
std::string Amounts(uint64_t needed, uint64_t free_bytes) {
  return "about " + SizeText(needed) + " needed, " + SizeText(free_bytes) +
         " free";
}

}  // namespace

uint64_t SpaceNeeded(uint64_t input_bytes) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  if (input_bytes > (kMax - kFixedOutputBytes) / kOutputBytesPerInputByte)
    return kMax;
  return input_bytes * kOutputBytesPerInputByte + kFixedOutputBytes;
}

std::string SizeText(uint64_t bytes) {
  const uint64_t mb = Tenths(bytes, kMiB);
  // Below what would show as "1024.0 MB".
  if (mb < 10240) return TenthsText(mb, "MB");
  return TenthsText(Tenths(bytes, kGiB), "GB");
}

void CheckDiskSpace(Console& con) {
  FileSystem& fs = CurrentFileSystem();
  uint64_t input = 0;
  uint64_t free_bytes = 0;
  if (!InputSize(fs, kInputFile, &input)) return;
  if (fs.FreeSpace(kWorkingFolder, &free_bytes) != 0) return;
  const uint64_t needed = SpaceNeeded(input);
  if (free_bytes >= needed) return;

  const std::string amounts = Amounts(needed, free_bytes);
  con.Say(kWarningRow, kWarningCol, kShortage + amounts + ".");
  con.Say(kWarningRow + 1, kWarningCol, kGoOnOrStop);
  if (con.EnterOrEsc()) return;
  throw StopRun("not enough free disk space, " + amounts);
}

}  // namespace lumbrak
