// Replacing a file by another through a rename, so that a power cut at any
// moment leaves either the old file or the new one whole on the disk:
//   1. the new file's data are synced, so that the name it takes leads to
//      bytes that are on the disk;
//   2. the rename;
//   3. the folder is synced, so that the new name survives and a later
//      rename in the same folder cannot land before this one.
// Without 1 a file system may keep the rename and lose the data (ext4 mostly
// guards against that for a replace by rename; XFS, NTFS and network shares
// do not). A file system that cannot sync (ENOSYS) gives no failure.
#ifndef LUMBRAK_BASE_DURABLE_REPLACE_H_
#define LUMBRAK_BASE_DURABLE_REPLACE_H_

#include <string>

#include "base/file_system.h"

namespace lumbrak {

// The folder that holds `path`: "." for a bare name, "dir/" for "dir/x".
std::string FolderOf(const std::string& path);

// Makes what was written to `path` durable; 0 also where the file system
// cannot sync.
int SyncFile(FileSystem& fs, const std::string& path);

// Steps 1 (unless `synced` says the caller has synced `from` already), 2
// and 3 above. 0, or the error of the step that failed; a failure in step
// 3 comes after the rename has been made.
int ReplaceDurably(FileSystem& fs, const std::string& from,
                   const std::string& to, bool synced = false);

// Step 3 alone, after a rename made otherwise.
int SyncFolderOf(FileSystem& fs, const std::string& path);

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_DURABLE_REPLACE_H_
