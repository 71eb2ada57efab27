#include "allocation.h"

namespace bmpview {

Allocator Allocate = std::malloc;

}  // namespace bmpview
