// A key-registry byte-stream callback over fuzz input that hands out at most
// `chunk` bytes per read, so that every reader is also driven through short
// reads at every offset.
#pragma once

#include "lumo_internal.h"
#include "nvs_fuzz.h"

#include <algorithm>
#include <cstdint>

namespace fuzz_lumo
{

struct Source
{
    const std::uint8_t* data;
    std::size_t size, pos, chunk;
};

inline std::int32_t Read(void* context, void* buffer, std::uint32_t size, std::uint32_t command)
{
    auto* s = static_cast<Source*>(context);
    if (command == LUMO_CB_BEGIN)
        s->pos = 0;
    if (command != LUMO_CB_READ)
        return 0;
    const std::size_t n = nvs_fuzz::CopyAt(s->data, s->size, s->pos, buffer, std::min<std::size_t>(size, s->chunk));
    s->pos += n;
    return static_cast<std::int32_t>(n);
}

}  // namespace fuzz_lumo
