#pragma once

#include <cstddef>

// Asks the kernel to back a large buffer with 2 MB pages where it can: a list of hundreds of
// thousands of rows touches tens of megabytes once, and on a virtual machine each 4 KB page's
// first touch is a costly fault. Only the buffer's whole 2 MB stretches are marked; a buffer
// smaller than that, or a kernel without transparent huge pages, is left as it is.
namespace HugePages {

void prefer(const void* data, std::size_t bytes);

} // namespace HugePages
