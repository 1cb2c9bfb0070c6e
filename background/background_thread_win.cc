#include "background/background_thread.h"

#include <utility>

namespace lumbrak {

// Console events come on a thread of their own on Windows; nothing to mask.
std::thread StartBackgroundThread(std::function<void()> body) {
  return std::thread(std::move(body));
}

}  // namespace lumbrak
