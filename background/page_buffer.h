// The memory of one cached page: a buffer that starts on a boundary of the
// disk's blocks, so that a page can go to the disk straight from it,
// past the platform's cache (which takes only buffers, offsets and lengths
// that are multiples of its block size).
#ifndef LUMBRAK_BACKGROUND_PAGE_BUFFER_H_
#define LUMBRAK_BACKGROUND_PAGE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace lumbrak {

// A multiple of the logical block size of every disk in use (512 or 4096
// bytes) and of the platform's memory pages.
inline constexpr size_t kPageBufferAlignment = 4096;

struct PageBufferDelete {
  void operator()(uint8_t* p) const {
    ::operator delete[](p, std::align_val_t{kPageBufferAlignment});
  }
};

using PageBuffer = std::unique_ptr<uint8_t[], PageBufferDelete>;

// `size` bytes, not cleared.
inline PageBuffer NewPageBuffer(size_t size) {
  return PageBuffer(static_cast<uint8_t*>(
      ::operator new[](size, std::align_val_t{kPageBufferAlignment})));
}

}  // namespace lumbrak

#endif  // LUMBRAK_BACKGROUND_PAGE_BUFFER_H_
