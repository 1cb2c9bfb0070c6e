/*
 * Wraps POSIX descriptors for reading, creating, erasing and finding files by name. Failures come
 * back as -1, a short count or false, and nothing is reported to the user. The descriptor from
 * RawOpenRead or RawCreate goes to RawRead, RawWrite and finally RawClose, which do nothing when
 * it is negative. Wildcards work only in RawFileExists, and there only in the last path component.
 */
#include "common/raw_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace lumbrak {

namespace {

bool HasWildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

// DOS wildcard match: '*' any run of bytes, '?' any one byte, everything
// else literally (no character classes, no escapes). Greedy with one
// backtrack point, so linear in practice.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more byte and tries again behind it. With "a*c" and "abcc",
      // the star first takes nothing, then "b", then "bc", after which the final "c" matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Only trailing stars may be left over: "ab*" matches "ab", "ab?" does not.
  return p == pattern.size();
}

// stat follows symbolic links, so a link to a regular file counts; directories and names that
// cannot be examined do not.
bool IsOrdinaryFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int RawOpenRead(std::string_view name) {
  if (name.empty()) return -1;
  std::string path(name);
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int RawCreate(std::string_view name) {
  if (name.empty()) return -1;
  std::string path(name);
  int fd;
  do {
    // An existing file is emptied. The mode 0666 is reduced by the process's umask.
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int64_t RawRead(int handle, char* buf, int64_t n) {
  if (handle < 0 || n <= 0) return 0;
  int64_t got = 0;
  while (got < n) {
    // One read may return less than was asked for, as on a pipe, so the loop goes on until n bytes
    // are there. End of file and an error both end it, and the caller sees only the short count.
    ssize_t r = read(handle, buf + got, static_cast<size_t>(n - got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += r;
  }
  return got;
}

int64_t RawWrite(int handle, std::string_view bytes) {
  if (handle < 0) return 0;
  int64_t done = 0;
  while (done < static_cast<int64_t>(bytes.size())) {
    // A partial write continues at the first byte not yet taken; the result is below bytes.size()
    // when an error stopped it.
    ssize_t w = write(handle, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += w;
  }
  return done;
}

void RawClose(int handle) {
  if (handle >= 0) close(handle);
}

int RawErase(std::string_view name) {
  // The name is taken literally: a pattern erases nothing.
  if (name.empty() || HasWildcard(name)) return -1;
  return unlink(std::string(name).c_str()) == 0 ? 0 : -1;
}

bool RawFileExists(std::string_view pattern) {
  if (pattern.empty()) return false;
  size_t slash = pattern.rfind('/');
  // The directory to search: "a/b*" gives "a", "/b*" gives "/" and "b*" gives the current
  // directory.
  const std::string dir(slash == std::string_view::npos ? std::string_view(".")
                        : slash == 0                    ? std::string_view("/")
                                     : pattern.substr(0, slash));
  std::string_view base =
      slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
  // Hidden files never count, whatever the pattern.
  if (base.empty() || base.front() == '.') return false;
  if (!HasWildcard(base)) return IsOrdinaryFile(std::string(pattern));

  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (struct dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry.empty() || entry.front() == '.') continue;
    if (!WildcardMatch(base, entry)) continue;
    std::string path = dir;
    path += '/';
    path += entry;
    // A matching directory does not count, so the search goes on to the next entry.
    if (IsOrdinaryFile(path)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace lumbrak
