#include "background/deferred_close.h"

#include <unistd.h>

namespace lumbrak {

DeferredClose::DeferredClose()
    : queue_(AtStop::kDrain, [this](int& fd) {
        // The blocks are released here, however long the disk takes. Not
        // repeated after EINTR: the descriptor is released either way, and
        // the file's contents are gone with its name.
        ::close(fd);
        closed_.fetch_add(1, std::memory_order_relaxed);
      }) {}

void DeferredClose::Close(int fd) { queue_.Push(fd); }

bool DeferredClose::WaitAll() { return queue_.WaitIdle(); }

uint64_t DeferredClose::closed() const {
  return closed_.load(std::memory_order_relaxed);
}

}  // namespace lumbrak
