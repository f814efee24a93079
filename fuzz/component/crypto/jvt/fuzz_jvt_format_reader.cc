// Format-aware reader on arbitrary content. Input: one byte choosing the
// source's chunk size and the consumer's read size, one byte choosing a
// source call that fails (0: none), then the content. The reader over the
// buffer and the reader over a chunked callback must detect the same format
// and hand out the same bytes whatever the read sizes; those bytes differ
// from the content only where they are zero, in at most the 12 bytes of the
// CheckSum and the certificate-table entry, and not at all when the content
// is not PE. A failing source ends the creation or the read with its own
// code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format_aware_reader.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;

const uint32_t kSizes[] = {1, 2, 3, 7, 64, 248, 4096, 65536};
const JvtResult kSourceFailure = -1000;

struct Source
{
    const uint8_t* data;
    size_t size;
    uint32_t chunk;
    int failAt;
    int calls;

    static JvtResult Read(void* context, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize, uint32_t* bytesRead)
    {
        Source* self = static_cast<Source*>(context);
        if (++self->calls == self->failAt)
            return kSourceFailure;
        *bytesRead = static_cast<uint32_t>(
            nvs_fuzz::CopyAt(self->data, self->size, offset, buffer, std::min(bufferSize, self->chunk)));
        return jvtOk;
    }
};

// Reads everything in pieces of |piece|; false when a read failed with the
// source's code (any other failure traps).
bool readAll(JvtReaderCallback read, void* context, uint32_t piece, std::vector<uint8_t>* out)
{
    std::vector<uint8_t> buffer(piece);
    for (;;)
    {
        uint32_t count = 0;
        const JvtResult result = read(context, out->size(), buffer.data(), piece, &count);
        if (result < 0)
        {
            check(result == kSourceFailure);
            return false;
        }
        check(count <= piece);
        if (count == 0)
            return true;
        out->insert(out->end(), buffer.begin(), buffer.begin() + count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nvs_fuzz::Input input(data, size);
    uint8_t sizes = 0, failure = 0;
    if (!input.takeByte(&sizes) || !input.takeByte(&failure))
        return 0;
    const uint32_t chunk = kSizes[sizes & 7];
    const uint32_t piece = kSizes[(sizes >> 3) & 7];
    const int failAt = failure & 15;
    const std::vector<uint8_t> content = input.restCopy();

    JvtReaderCallback bufferRead = nullptr;
    void* bufferContext = nullptr;
    JvtFileFormat bufferFormat = jvtFileFormatUnspecified;
    check(JvtCreateFormatAwareReaderFromBuffer(content.data(), content.size(), &bufferRead, &bufferContext,
                                               &bufferFormat) == jvtOk);
    std::vector<uint8_t> expected;
    // One read of everything.
    check(readAll(bufferRead, bufferContext, static_cast<uint32_t>(content.size() + 1), &expected));
    nvs_fuzz::checkEqual(expected.size(), content.size(), "bytes read against the content's size");
    size_t changed = 0;
    for (size_t i = 0; i < content.size(); i++)
        if (expected[i] != content[i])
        {
            check(expected[i] == 0);
            changed++;
        }
    check(changed <= 12);
    check(bufferFormat != jvtFileFormatUnspecified || changed == 0);
    std::vector<uint8_t> again;
    check(readAll(bufferRead, bufferContext, piece, &again));
    nvs_fuzz::checkSameBytes(again, expected, "buffer reader's bytes in pieces and in one read");
    JvtDestroyFormatAwareReader(bufferContext);

    Source source = {content.data(), content.size(), chunk, failAt, 0};
    JvtReaderCallback read = nullptr;
    void* context = nullptr;
    JvtFileFormat format = jvtFileFormatUnspecified;
    const JvtResult created = JvtCreateFormatAwareReaderFromCallback(Source::Read, &source, &read, &context, &format);
    if (created < 0)
    {
        check(created == kSourceFailure && context == nullptr);
        return 0;
    }
    check(created == jvtOk);
    nvs_fuzz::checkEqual(format, bufferFormat, "format found through the callback and in the buffer");
    std::vector<uint8_t> seen;
    if (readAll(read, context, piece, &seen))
        nvs_fuzz::checkSameBytes(seen, expected, "callback reader's bytes against the buffer reader's");
    JvtDestroyFormatAwareReader(context);
    return 0;
}
