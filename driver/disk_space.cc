#include "driver/disk_space.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "base/error.h"
#include "base/file_system.h"
#include "exports/file_input.h"
#include "exports/plain_text_input.h"

namespace lumbrak {

namespace {

constexpr const char* kInputFile = "data.txt";
constexpr const char* kWorkingFolder = ".";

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

// An export of another form is imported as its plain text, which is at most
// this many times its size (a row "J" and its line end become the five
// lines of a record).
constexpr uint64_t kMaxConversionGrowth = 5;

// The bytes of plain text the import reads of `path`: `file_bytes` for a
// plain-text export; for one of another form, what it converts to, counted
// only when the most it could be might not fit in `free_bytes` (a full
// read of the file). False when the file cannot be read.
bool PlainTextBytes(const std::string& path, uint64_t file_bytes,
                    uint64_t free_bytes, uint64_t* bytes) {
  *bytes = file_bytes;
  FileInput file(path);
  PlainTextInput text(file);
  if (file.error() != 0) return false;
  if (!text.form()) return true;
  const uint64_t most = file_bytes > UINT64_MAX / kMaxConversionGrowth
                            ? UINT64_MAX
                            : file_bytes * kMaxConversionGrowth;
  if (SpaceNeeded(most) <= free_bytes) {
    *bytes = most;
    return true;
  }
  std::vector<char> buffer(size_t{1} << 20);
  uint64_t count = 0;
  for (size_t got; (got = text.Read(buffer.data(), buffer.size())) != 0;)
    count += got;
  *bytes = count;
  return file.error() == 0;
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
  if (!PlainTextBytes(kInputFile, input, free_bytes, &input)) return;
  const uint64_t needed = SpaceNeeded(input);
  if (free_bytes >= needed) return;

  const std::string amounts = Amounts(needed, free_bytes);
  con.Say(kWarningRow, kWarningCol, kShortage + amounts + ".");
  con.Say(kWarningRow + 1, kWarningCol, kGoOnOrStop);
  if (con.EnterOrEsc()) return;
  throw StopRun("not enough free disk space, " + amounts);
}

}  // namespace lumbrak
