#include "base/direct_writes.h"

#include <cstdlib>
#include <cstring>

namespace lumbrak {

namespace {

// Direct writes are slower than the ordinary path on the hosts measured so
// far (each is synchronous, and what is read back soon must come from the
// disk again): off unless asked for.
constexpr bool kDirectByDefault = false;

}  // namespace

bool DirectWritesWanted() {
  const char* v = std::getenv("LUMBRAK_DIRECT_IO");
  if (v == nullptr || *v == '\0') return kDirectByDefault;
  return std::strcmp(v, "off") != 0 && std::strcmp(v, "0") != 0;
}

}  // namespace lumbrak
