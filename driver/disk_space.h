// Before the import: a word to the user when the working folder's disk has
// clearly less room than the import of data.txt will fill, so that a long
// run is not begun only to stop halfway on a full disk with a half-written
// folder. Nothing is shown when the room suffices or cannot be measured.
#ifndef LUMBRAK_DRIVER_DISK_SPACE_H_
#define LUMBRAK_DRIVER_DISK_SPACE_H_

#include <cstdint>
#include <string>

#include "console/console.h"

namespace lumbrak {

// Bytes written per byte of data.txt by an import and the network stages
// after it (tables, memo file, indexes, text files, the copies the stages
// make on the way). Measured: real exports of 140 MB gave about 1.25 GB,
// 591 MB of generated records about 9.8 GB; the factor is rounded up from
// the larger ratio, so that the estimate errs on the side of room.
inline constexpr uint64_t kOutputBytesPerInputByte = 18;
// What every run writes whatever the size of the export: the empty tables,
// index headers, the memory file.
inline constexpr uint64_t kFixedOutputBytes = uint64_t{1} << 20;

// The free space a run on an export of `input_bytes` needs.
uint64_t SpaceNeeded(uint64_t input_bytes);

// A size for the user, with one decimal: "0.5 MB", "812.3 MB", "2.6 GB"
// (1 MB = 2^20 bytes, 1 GB = 2^30).
std::string SizeText(uint64_t bytes);

// Before the import of "data.txt" into the working folder: when the disk
// that holds the folder has less free space than the import needs, shows
// so below the question screen and waits for a key. Enter goes on (so does
// the end of scripted input); Esc throws StopRun, before any file has been
// touched. Makes no check when data.txt is not there or the free space
// cannot be told.
void CheckDiskSpace(Console& con);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_DISK_SPACE_H_
