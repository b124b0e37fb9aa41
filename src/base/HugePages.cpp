#include "base/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

namespace HugePages {

void prefer(const void* data, std::size_t bytes)
{
    constexpr std::uintptr_t huge = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(huge - 1);
    if (data == nullptr || last <= first)
        return;
    // Advice only: a kernel that refuses it keeps small pages, and nothing else changes.
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace HugePages
