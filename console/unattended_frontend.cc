/*
 * Hands out the stored keys one per call, then answers key::kEndOfInput on every later call,
 * leaving next_ where it is.
 */
#include "console/unattended_frontend.h"

#include <utility>

namespace lumbrak {

UnattendedFrontend::UnattendedFrontend(std::unique_ptr<Frontend> shown,
                                       std::vector<int> keys)
    : shown_(std::move(shown)), keys_(std::move(keys)) {}

int UnattendedFrontend::NextKey() {
  if (next_ < keys_.size()) return keys_[next_++];
  return key::kEndOfInput;
}

}  // namespace lumbrak
