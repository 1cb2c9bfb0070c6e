// Threads that work beside the main one (writing files while it goes on).
#ifndef LUMBRAK_BACKGROUND_BACKGROUND_THREAD_H_
#define LUMBRAK_BACKGROUND_BACKGROUND_THREAD_H_

#include <functional>
#include <thread>

namespace lumbrak {

// Starts `body` on a new thread that takes no signals: they belong to the
// main thread, which alone knows what an interruption means.
std::thread StartBackgroundThread(std::function<void()> body);

}  // namespace lumbrak

#endif  // LUMBRAK_BACKGROUND_BACKGROUND_THREAD_H_
