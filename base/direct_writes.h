// The switch for writes past the platform's cache (FileSystem::WriteAtDirect),
// read the same way by every platform's file system.
#ifndef LUMBRAK_BASE_DIRECT_WRITES_H_
#define LUMBRAK_BASE_DIRECT_WRITES_H_

namespace lumbrak {

// Whether the platform's file system makes direct writes where the file
// system takes them. LUMBRAK_DIRECT_IO=off (or 0) keeps every write on the
// ordinary path (to compare the two, or on a host where direct writes are
// slower); any other value asks for them; unset or empty, the default
// holds.
bool DirectWritesWanted();

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_DIRECT_WRITES_H_
