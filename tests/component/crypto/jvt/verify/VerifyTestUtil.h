// Shared pieces of the verifier, revocation and catalog tests: the library
// scope, a verifier holder, a recording result handler over the default one,
// a read callback over bytes, and a small PE32 image.
#ifndef NVS_TESTS_JVT_VERIFY_TEST_UTIL_H
#define NVS_TESTS_JVT_VERIFY_TEST_UTIL_H

#include "LittleEndian.h"
#include "jvt.h"
#include "jvt_parsed_hash_container.h"
#include "jvt_result_handler.h"
#include "jvt_verification.h"
#include "rdbkit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace nvs_jvt_test
{

using Bytes = std::vector<std::uint8_t>;
using nvs_test::PutLe32;

// Initialises the library for one test and takes the initialisation back.
class LibraryScope
{
public:
    LibraryScope() { EXPECT_EQ(JvtInitializeLibrary(), jvtOk); }
    ~LibraryScope() { JvtDeInitializeLibrary(); }
    LibraryScope(const LibraryScope&) = delete;
    LibraryScope& operator=(const LibraryScope&) = delete;
};

struct VerifierDeleter
{
    void operator()(JvtVerifier* verifier) const { EXPECT_EQ(JvtDeleteVerifier(verifier), jvtOk); }
};
using VerifierPtr = std::unique_ptr<JvtVerifier, VerifierDeleter>;

struct CheckerReleaser
{
    void operator()(const JvtRevocationChecker* checker) const { checker->vtbl->ReleaseReference(checker); }
};
using CheckerPtr = std::unique_ptr<const JvtRevocationChecker, CheckerReleaser>;

// One OnRdbLoadFailed report.
struct RdbFailure
{
    std::string text;
    Bytes id;
    std::size_t index;
    JvtResult result;
};

// The default handler with the reports the tests look at recorded; every
// other slot behaves as the default handler's.
class RecordingHandler
{
public:
    RecordingHandler()
    {
        JvtSignatureVerificationResultHandlerImpl_Init(&m_record.impl);
        m_vtbl = *m_record.impl.base.vtbl;
        m_vtbl.OnRdbLoadFailed = &RecordingHandler::OnRdbLoadFailed;
        m_vtbl.OnCertificateParsingFailed = &RecordingHandler::OnCertificateParsingFailed;
        m_vtbl.OnVerifierCreated = &RecordingHandler::OnVerifierCreated;
        m_record.impl.base.vtbl = &m_vtbl;
        m_record.self = this;
    }
    ~RecordingHandler() { JvtSignatureVerificationResultHandlerImpl_Clean(&m_record.impl); }
    RecordingHandler(const RecordingHandler&) = delete;
    RecordingHandler& operator=(const RecordingHandler&) = delete;

    JvtSignatureVerificationResultHandler* get() { return &m_record.impl.base; }

    std::vector<RdbFailure> rdbFailures;
    std::vector<std::size_t> parsingFailures;  // certificate indexes
    std::size_t anchorsAtCreation = 0;

private:
    struct Record
    {
        JvtSignatureVerificationResultHandlerImpl impl;  // first: the handler pointer is the record's
        RecordingHandler* self;
    };
    static RecordingHandler* Of(JvtSignatureVerificationResultHandler* handler)
    {
        return reinterpret_cast<Record*>(handler)->self;
    }
    static void OnRdbLoadFailed(JvtSignatureVerificationResultHandler* handler, const char* text, const uint8_t* id,
                                size_t idSize, size_t index, JvtResult result)
    {
        Of(handler)->rdbFailures.push_back(
            RdbFailure{text ? text : "", id ? Bytes(id, id + idSize) : Bytes{}, index, result});
    }
    static JvtResult OnCertificateParsingFailed(JvtSignatureVerificationResultHandler* handler, size_t number,
                                                const uint8_t*, size_t)
    {
        Of(handler)->parsingFailures.push_back(number);
        return jvtOk;
    }
    static JvtResult OnVerifierCreated(JvtSignatureVerificationResultHandler* handler, const JvtParsedCertificate*,
                                       size_t count, const void*)
    {
        Of(handler)->anchorsAtCreation = count;
        return jvtOk;
    }

    Record m_record;
    JvtSignatureVerificationResultHandlerVtbl m_vtbl;
};

// A read callback over bytes, with an optional failure from a given offset.
struct ByteSource
{
    Bytes bytes;
    std::uint64_t failFrom = UINT64_MAX;
    bool overReport = false;  // claims one byte more than it was given room for

    static JvtResult Read(void* context, file_pos_t offset, uint8_t* buffer, uint32_t size, uint32_t* bytesRead)
    {
        const ByteSource* source = static_cast<const ByteSource*>(context);
        if (offset >= source->failFrom)
            return -16;
        std::uint32_t count = 0;
        if (offset < source->bytes.size())
        {
            std::uint64_t left = source->bytes.size() - offset;
            count = left < size ? static_cast<std::uint32_t>(left) : size;
            std::memcpy(buffer, source->bytes.data() + offset, count);
        }
        if (bytesRead)
            *bytesRead = source->overReport ? size + 1 : count;
        return jvtOk;
    }
};

// A PE32 image of |size| bytes: DOS header with e_lfanew 0x40, NT headers
// with 16 data-directory entries, a filler body.
constexpr std::size_t kPeLfanew = 0x40;
constexpr std::size_t kPeChecksumOffset = kPeLfanew + 88;
constexpr std::size_t kPeSecurityEntryOffset = kPeLfanew + 152;
inline Bytes PeImage(std::size_t size = 1024)
{
    Bytes image(size, 0);
    for (std::size_t i = kPeLfanew + 248; i < size; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    image[0] = 'M';
    image[1] = 'Z';
    PutLe32(image, 60, kPeLfanew);
    image[kPeLfanew] = 'P';
    image[kPeLfanew + 1] = 'E';
    image[kPeLfanew + 24] = 0x0B;  // optional header magic 0x10B
    image[kPeLfanew + 25] = 0x01;
    PutLe32(image, kPeLfanew + 24 + 92, 16);  // NumberOfRvaAndSizes
    PutLe32(image, kPeChecksumOffset, 0x12345678);
    return image;
}

// The bytes a PE-aware hash sees: CheckSum and the security entry as zeros.
inline Bytes PeMasked(Bytes image)
{
    std::memset(image.data() + kPeChecksumOffset, 0, 4);
    std::memset(image.data() + kPeSecurityEntryOffset, 0, 8);
    return image;
}

// The mixed file name of the check: UTF-16LE code units and a zero unit.
inline Bytes MixedName(const std::string& asciiName)
{
    Bytes out;
    for (char c : asciiName)
    {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

}  // namespace nvs_jvt_test

#endif
