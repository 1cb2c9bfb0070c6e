// Raw byte files of the working directory. Apart from the two reads of an
// input below, none of these report through the error path: a failure
// shows only in the result (kNoFile, a short count, false).
#ifndef LUMBRAK_BASE_RAW_FILE_H_
#define LUMBRAK_BASE_RAW_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/file_system.h"

namespace lumbrak {

FileHandle RawOpenRead(std::string_view name);  // read-only; kNoFile on failure
// Reads up to n bytes into buf; 0 at the end or on failure.
int64_t RawRead(FileHandle handle, char* buf, int64_t n);
void RawClose(FileHandle handle);
// Deletes exactly the named file (no wildcards): 0, or -1 when it did not.
int RawErase(std::string_view name);
// True when an ordinary, non-hidden file matching the pattern (* and ?)
// exists in the working directory.
bool RawFileExists(std::string_view pattern);

// The reads of a file the run takes as its input (data.txt, temp.txt), where
// a failure must not pass for a missing or shorter file: as RawOpenRead and
// RawRead, but a failing open is reported as "Open error" naming the file,
// with Retry, and a failing read as "Read error", as a failing read of a
// table is. Each returns only once it has succeeded (the box's "Quit"
// throws).
FileHandle RawOpenInput(ErrorPath& errors, const std::string& name);
// Reads up to n bytes into buf; 0 only at the end of the file.
int64_t RawReadInput(ErrorPath& errors, FileHandle handle,
                     const std::string& name, char* buf, int64_t n);

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_RAW_FILE_H_
