// A counting IAllocator for the tests: it records every call, can refuse
// allocations, and tells whether every block and reference was given back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "urx_interfaces.h"

namespace urx_test
{

class FakeAllocator final : public urx::IAllocator
{
public:
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    urx::result_t QueryInterface(urx::iid_t, void**) override { return static_cast<urx::result_t>(0x80000001u); }

    void* Allocate(size_t size) override
    {
        requests.push_back(size);
        if (failAfter == 0)
            return nullptr;
        if (failAfter > 0)
            --failAfter;
        void* p = std::malloc(size);
        if (p != nullptr)
            live.insert(p);
        return p;
    }
    void* Reallocate(void*, size_t) override { return nullptr; }
    void Free(void* p) override
    {
        ++frees;
        if (p == nullptr)
            return;
        if (live.erase(p) == 0)
            ++unknownFrees;
        std::free(p);
    }

    size_t allocations() const { return requests.size(); }

    uint32_t refs = 0;
    // Allocations left before it refuses; negative: never refuses.
    int failAfter = -1;
    std::vector<size_t> requests;
    size_t frees = 0;
    size_t unknownFrees = 0;
    std::set<void*> live;
};

}  // namespace urx_test
