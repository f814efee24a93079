// Hashing a file with the primitives component the way a plain hashing tool
// would: Streebog-256 over 1 MiB reads. Shared by the check_gost benchmark
// and its per-file baseline program.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "gostprim.h"

namespace bench
{
constexpr std::size_t kPiece = 1 << 20;

class ComponentHasher
{
public:
    ComponentHasher() : m_buffer(kPiece)
    {
        std::size_t size = 0;
        Gost_R34_11_2012_init(nullptr, &size, 256, nullptr);
        m_context.resize(size);
    }

    void hashFile(const std::string& path, std::uint8_t (&digest)[32])
    {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            throw std::runtime_error("cannot open " + path);
        std::size_t size = m_context.size();
        GOST_R34_11_HANDLE h = nullptr;
        if (Gost_R34_11_2012_init(m_context.data(), &size, 256, &h) != GOST_OK)
        {
            close(fd);
            throw std::runtime_error("component init failed");
        }
        for (;;)
        {
            const ssize_t got = read(fd, m_buffer.data(), m_buffer.size());
            if (got < 0)
            {
                close(fd);
                throw std::runtime_error("cannot read " + path);
            }
            if (got == 0)
                break;
            Gost_R34_11_update(h, m_buffer.data(), static_cast<std::size_t>(got));
        }
        Gost_R34_11_final(h, digest, sizeof digest);
        Gost_R34_11_clear(h);
        close(fd);
    }

private:
    std::vector<std::uint8_t> m_buffer;
    std::vector<std::uint8_t> m_context;
};
}  // namespace bench
