// The container scan with every allocation made to fail in turn: the scan
// must then fail with jvtErrBadAlloc, hand out nothing and give back every
// block it took; run without a refusal it finds the container. The stream
// makes the scan's window grow over a false candidate, move its bytes, keep
// two containers in turn and judge candidates at the end of the stream.
// This executable links the refusing allocation shims in place of the library's
// (RefusingAllocator.cpp).
#include "base64.h"
#include "jvt_container.h"
#include "nstdc.h"

#include "RefusingAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using refusing_allocator::g_failAt;
using refusing_allocator::g_live;
using refusing_allocator::g_requests;

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes container(size_t payloadSize, uint8_t fill)
{
    const Bytes payload(payloadSize, fill);
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_EQ(JvtConvertPayloadToContainer(payload.data(), payload.size(), JvtContainerEncodingBinary, &out, &size),
              jvtOk);
    Bytes bytes(out, out + size);
    NstdcFree(out);
    return bytes;
}

// A start tag and header declaring |size| raw payload bytes with the
// checksum 0.
Bytes falseHead(uint32_t size)
{
    const uint8_t header[12] = {
        1, 0, 0, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size >> 16), 0, 0, 0,
        0, 0, 0};
    char text[17];
    base64encode(text, reinterpret_cast<const char*>(header), 12);
    const uint8_t tag[4] = {0x0D, 0x0A, 0x3D, 0x21};
    Bytes out(20);
    std::memcpy(out.data(), tag, 4);
    std::memcpy(out.data() + 4, text, 16);
    return out;
}

struct Source
{
    const Bytes* data;

    static JvtResult read(void* context, file_pos_t offset, uint8_t* buffer, uint32_t size, uint32_t* bytesRead)
    {
        const Bytes& data = *static_cast<Source*>(context)->data;
        const size_t left = offset < data.size() ? data.size() - offset : 0;
        const size_t count = size < left ? size : left;
        std::memcpy(buffer, data.data() + offset, count);
        *bytesRead = static_cast<uint32_t>(count);
        return jvtOk;
    }
};

}  // namespace

TEST(JvtContainerScanAllocation, EveryRefusalFailsCleanly)
{
    ASSERT_EQ(JvtInitializeLibrary(), jvtOk);
    // Forty false candidates ending on one "%%", a small and a larger
    // container, then a candidate reaching past the end with the winner
    // behind its tag.
    Bytes stream(100 + 24 * 40, 'x');
    const size_t footer = stream.size();
    for (size_t i = 0; i < 40; ++i)
    {
        const Bytes head = falseHead(static_cast<uint32_t>(footer - (100 + 24 * i + 20)));
        std::memcpy(&stream[100 + 24 * i], head.data(), head.size());
    }
    stream.push_back('%');
    stream.push_back('%');
    for (const Bytes& part : {container(30, 1), Bytes(50, 'y'), container(3000, 2), falseHead(100000)})
        stream.insert(stream.end(), part.begin(), part.end());
    const size_t winner = stream.size();
    const Bytes last = container(200, 3);
    stream.insert(stream.end(), last.begin(), last.end());

    for (long n = 0;; ++n)
    {
        SCOPED_TRACE(testing::Message() << "refusing allocation " << n);
        JvtHasher* hasher = nullptr;
        ASSERT_EQ(JvtCreateHasher(jvtGost3411_2012_256, &hasher), jvtOk);
        const long live = g_live;
        g_requests = 0;
        g_failAt = n;
        Source source{&stream};
        uint8_t* found = nullptr;
        uint32_t size = 0;
        file_pos_t position = 0;
        Bytes upto(32), whole(32);
        const JvtResult result = JvtHashStreamFindSignatureContainer(Source::read, &source, 7, nullptr, &found, &size,
                                                                     &position, hasher, upto.data(), whole.data());
        g_failAt = -1;
        const bool refused = g_requests > n;
        if (found != nullptr)
        {
            EXPECT_EQ(Bytes(found, found + size), last);
            NstdcFree(found);
        }
        EXPECT_EQ(g_live, live) << "blocks left behind";
        JvtDeleteHasher(hasher);
        if (!refused)
        {
            EXPECT_EQ(result, jvtOk);
            EXPECT_EQ(position, winner);
            break;
        }
        EXPECT_EQ(result, jvtErrBadAlloc);
        EXPECT_EQ(found, nullptr);
        ASSERT_LT(n, 10000) << "no end";
    }
    JvtDeInitializeLibrary();
}
