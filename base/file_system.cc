#include "base/file_system.h"

namespace lumbrak {

namespace {

// Null until a ScopedFileSystem sets one: the platform's files then.
FileSystem* g_current = nullptr;

}  // namespace

FileSystem& CurrentFileSystem() {
  return g_current != nullptr ? *g_current : PlatformFileSystem();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(g_current) {
  g_current = &fs;
}

ScopedFileSystem::~ScopedFileSystem() { g_current = previous_; }

}  // namespace lumbrak
