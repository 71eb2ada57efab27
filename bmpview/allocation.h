// Where bmpview's row buffers and palette come from: std::malloc, unless a
// test puts here an allocator that fails, to walk the paths taken when
// memory cannot be had. What it gives is released with std::free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace bmpview {

using Allocator = void* (*)(std::size_t bytes);
extern Allocator Allocate;

struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};
using Buffer = std::unique_ptr<uint8_t[], FreeMemory>;

inline Buffer AllocateBuffer(std::size_t bytes) { return Buffer(static_cast<uint8_t*>(Allocate(bytes))); }

}  // namespace bmpview
