// Container stream scan on arbitrary content, whole against cut. Input: a
// flags byte (bit 0: give every tag a matching checksum and footer, so that
// valid containers are common), two bytes of read size, four bytes of the
// source's chunk sizes (cycled), then the stream. The scan in one read of
// the whole stream and the scan with the fuzzed read size and chunks must
// report the same result, total size, position, size, container bytes,
// both hashes and payload; the container must be the one a plain model of
// the search picks, the hashes those of the stream before the container and
// of the whole stream; and the buffer search must find
// what the scan finds over the format-aware reader of the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base64.h"
#include "format_aware_reader.h"
#include "jvt_container.h"
#include "jvt_crypto.h"
#include "nvs_fuzz.h"

namespace
{

using Bytes = std::vector<uint8_t>;

using nvs_fuzz::check;

struct Source
{
    const uint8_t* data;
    size_t size;
    const uint32_t* chunks;  // null: as much as asked
    size_t reads;
    file_pos_t next;

    static JvtResult Read(void* context, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize, uint32_t* bytesRead)
    {
        Source* self = static_cast<Source*>(context);
        check(offset == self->next);  // strictly sequential
        uint32_t room = bufferSize;
        if (self->chunks != nullptr)
            room = std::min(room, self->chunks[self->reads % 4]);
        ++self->reads;
        const size_t count = nvs_fuzz::CopyAt(self->data, self->size, offset, buffer, room);
        self->next += count;
        *bytesRead = static_cast<uint32_t>(count);
        return jvtOk;
    }
};

struct Scan
{
    JvtResult result = 0;
    file_size_t total = 0;
    Bytes container;
    uint32_t size = 0;
    file_pos_t position = 0;
    Bytes upto = Bytes(32, 0);
    Bytes whole = Bytes(32, 0);
};

Scan scan(JvtReaderCallback read, void* context, uint32_t readSize)
{
    JvtHasher* hasher = nullptr;
    check(JvtCreateHasher(jvtGost3411_2012_256, &hasher) == jvtOk);
    Scan s;
    uint8_t* found = nullptr;
    s.result = JvtHashStreamFindSignatureContainer(read, context, readSize, &s.total, &found, &s.size, &s.position,
                                                   hasher, s.upto.data(), s.whole.data());
    JvtDeleteHasher(hasher);
    if (found != nullptr)
    {
        s.container.assign(found, found + s.size);
        NstdcFree(found);
    }
    return s;
}

Bytes digest(const uint8_t* data, size_t size)
{
    JvtHasher* hasher = nullptr;
    check(JvtCreateHasher(jvtGost3411_2012_256, &hasher) == jvtOk);
    Bytes out(32);
    check(JvtUpdateHasher(hasher, data, size) == jvtOk);
    check(JvtFinalizeHasher(hasher, out.data(), out.size()) == jvtOk);
    JvtDeleteHasher(hasher);
    return out;
}

struct Payload
{
    JvtResult result;
    Bytes bytes;
};

Payload payloadOf(const Bytes& container)
{
    uint8_t* payload = nullptr;
    size_t size = 0;
    Payload p{JvtConvertContainerToPayload(container.data(), container.size(), &payload, &size), {}};
    if (p.result == jvtOk)
    {
        p.bytes.assign(payload, payload + size);
        NstdcFree(payload);
    }
    return p;
}

// The container that the scan must find, by a plain model: from the start,
// the next full start tag is a candidate; a valid one (frame, version, size,
// footer and checksum, all of it inside the stream) is remembered and the
// search goes on after its end, anything else is passed by one byte. The
// last one remembered wins. Returns 1 and its place, or 0.
int modelLast(const Bytes& stream, size_t* position, size_t* size)
{
    const uint8_t tag[4] = {0x0D, 0x0A, 0x3D, 0x21};
    int found = 0;
    size_t p = 0;
    while (stream.size() >= p + 22)
    {
        if (std::memcmp(&stream[p], tag, 4) != 0)
        {
            ++p;
            continue;
        }
        char header[13];
        size_t total = 0;
        bool valid = base64decode(header, reinterpret_cast<const char*>(&stream[p + 4]), 16) == 12 && header[0] == 1;
        if (valid)
        {
            const uint32_t declared = static_cast<uint8_t>(header[3]) | static_cast<uint8_t>(header[4]) << 8 |
                                      static_cast<uint8_t>(header[5]) << 16;
            const size_t stored = (header[1] & 1) ? 4 * ((size_t(declared) + 2) / 3) : declared;
            total = 22 + stored;
            uint32_t crc = 0;
            for (int k = 3; k >= 0; --k)
                crc = crc << 8 | static_cast<uint8_t>(header[6 + k]);
            valid = declared != 0 && stream.size() - p >= total && stream[p + 20 + stored] == '%' &&
                    stream[p + 21 + stored] == '%' && JvtCrc32(0, &stream[p + 20], stored) == crc;
        }
        if (valid)
        {
            found = 1;
            *position = p;
            *size = total;
            p += total;
        }
        else
            ++p;
    }
    return found;
}

// Gives every tag whose header decodes a footer and a checksum over its
// stored bytes, from the last tag to the first, so that earlier candidates
// cover the later ones as patched.
void makeCandidatesValid(Bytes& stream)
{
    const uint8_t tag[4] = {0x0D, 0x0A, 0x3D, 0x21};
    for (size_t i = stream.size(); i-- > 0;)
    {
        if (stream.size() - i < 22 || std::memcmp(&stream[i], tag, 4) != 0)
            continue;
        char header[13];
        if (base64decode(header, reinterpret_cast<const char*>(&stream[i + 4]), 16) != 12)
            continue;
        const uint32_t size = static_cast<uint8_t>(header[3]) | static_cast<uint8_t>(header[4]) << 8 |
                              static_cast<uint8_t>(header[5]) << 16;
        const size_t stored = (header[1] & 1) ? 4 * ((size_t(size) + 2) / 3) : size;
        if (stream.size() - i < 22 + stored)
            continue;
        stream[i + 20 + stored] = '%';
        stream[i + 21 + stored] = '%';
        const uint32_t crc = JvtCrc32(0, &stream[i + 20], stored);
        for (int k = 0; k < 4; ++k)
            header[6 + k] = static_cast<char>(crc >> (8 * k));
        char text[17];
        base64encode(text, header, 12);
        std::memcpy(&stream[i + 4], text, 16);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(nvs_fuzz::Once([] { return JvtInitializeLibrary() == jvtOk; }));
    nvs_fuzz::Input input(data, size);
    uint8_t flags = 0;
    size_t readSizeField = 0;
    uint8_t chunkFields[4] = {};
    if (!input.takeByte(&flags) || !input.takeU16Le(&readSizeField) || !input.takeByte(&chunkFields[0]) ||
        !input.takeByte(&chunkFields[1]) || !input.takeByte(&chunkFields[2]) || !input.takeByte(&chunkFields[3]))
        return 0;
    const bool patch = flags & 1;
    const uint32_t readSize = 1 + static_cast<uint32_t>(readSizeField);
    const uint32_t chunks[4] = {1u + chunkFields[0], 1u + chunkFields[1], 1u + chunkFields[2], 1u + chunkFields[3]};
    Bytes stream = input.restCopy();
    if (patch)
        makeCandidatesValid(stream);

    Source whole{stream.data(), stream.size(), nullptr, 0, 0};
    const Scan a = scan(Source::Read, &whole, static_cast<uint32_t>(std::max<size_t>(stream.size(), 1)));
    Source cut{stream.data(), stream.size(), chunks, 0, 0};
    const Scan b = scan(Source::Read, &cut, readSize);

    size_t modelPosition = 0;
    size_t modelSize = 0;
    const int modelFound = modelLast(stream, &modelPosition, &modelSize);
    nvs_fuzz::checkEqual(a.result, static_cast<JvtResult>(modelFound ? jvtOk : jvtSignatureNotFound),
                         "whole scan against the model");
    if (modelFound)
    {
        nvs_fuzz::checkEqual(a.position, file_pos_t{modelPosition}, "container position of the scan and the model");
        nvs_fuzz::checkEqual(size_t{a.size}, modelSize, "container size of the scan and the model");
    }
    nvs_fuzz::checkEqual(b.result, a.result, "cut and whole scan");
    nvs_fuzz::checkEqual(a.total, file_size_t{stream.size()}, "size the scan read against the stream's");
    nvs_fuzz::checkEqual(b.total, a.total, "size read by the cut and the whole scan");
    nvs_fuzz::checkSameBytes(b.whole, a.whole, "whole-stream hash of the cut and the whole scan");
    nvs_fuzz::checkSameBytes(a.whole, digest(stream.data(), stream.size()), "whole-stream hash against the stream's");
    if (a.result == jvtOk)
    {
        nvs_fuzz::checkEqual(b.position, a.position, "container position of the cut and the whole scan");
        nvs_fuzz::checkEqual(b.size, a.size, "container size of the cut and the whole scan");
        nvs_fuzz::checkSameBytes(b.container, a.container, "container of the cut and the whole scan");
        check(a.position + a.size <= stream.size());
        nvs_fuzz::checkSameBytes(a.container.data(), a.container.size(), stream.data() + a.position, a.container.size(),
                                 "container against the stream at its position");
        nvs_fuzz::checkSameBytes(b.upto, a.upto, "hash before the container of the cut and the whole scan");
        nvs_fuzz::checkSameBytes(a.upto, digest(stream.data(), a.position),
                                 "hash before the container against the stream's");
        const Payload pa = payloadOf(a.container);
        const Payload pb = payloadOf(b.container);
        // A container the scan accepts has its frame: it is refused, if at
        // all, for its contents.
        check(pa.result == jvtOk || pa.result == jvtErrInvalidFormat);
        nvs_fuzz::checkEqual(pb.result, pa.result, "payload of the cut and the whole scan");
        nvs_fuzz::checkSameBytes(pb.bytes, pa.bytes, "payload of the cut and the whole scan");
    }
    else
        check(a.size == 0 && b.size == 0 && a.container.empty() && b.container.empty());

    if (stream.empty())
        return 0;
    // The buffer search reads through the format-aware reader.
    JvtReaderCallback reader = nullptr;
    void* readerContext = nullptr;
    check(JvtCreateFormatAwareReaderFromBuffer(stream.data(), stream.size(), &reader, &readerContext, nullptr) ==
          jvtOk);
    const Scan masked = scan(reader, readerContext, readSize);
    JvtDestroyFormatAwareReader(readerContext);
    const uint8_t* at = nullptr;
    size_t found = 0;
    const JvtResult result = JvtFindSignatureContainer(stream.data(), stream.size(), &at, &found);
    nvs_fuzz::checkEqual(result, masked.result, "buffer search against the scan of the masked reader");
    if (result == jvtOk)
        check(at == stream.data() + masked.position && found == masked.size);
    else
        check(at == stream.data() && found == 0);
    return 0;
}
