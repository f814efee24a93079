// The verification context and the catalog hash by callback: one pass over
// a stream gives the digest of the bytes an embedded container covers and of
// the whole content; the content is read in 1 MiB pieces whatever buffer
// size the caller names.
#include "TrustHarness.h"

#include "jvt_container.h"
#include "nstdc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace nvs_trust_test
{
namespace
{

// In-memory stream for the read callback; it also records the buffer size of every call, in call
// order, so a test can see what piece size the library asked for.
struct Source
{
    Bytes data;
    std::vector<uint32_t> requestedSizes;
};

// Copies up to bufferSize bytes from offset and reports how many; at or past the end it reports 0
// bytes with jvtOk, which ends the stream. Example: 1049576 bytes, offset 1048576, size 1048576
// gives n = 1000.
JvtResult readSource(void* context, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize, uint32_t* bytesRead)
{
    auto* source = static_cast<Source*>(context);
    // Recorded before the end check, so calls that read nothing are counted too.
    source->requestedSizes.push_back(bufferSize);
    if (offset >= source->data.size())
    {
        *bytesRead = 0;
        return jvtOk;
    }
    size_t n = std::min<size_t>(bufferSize, source->data.size() - offset);
    std::memcpy(buffer, source->data.data() + offset, n);
    *bytesRead = static_cast<uint32_t>(n);
    return jvtOk;
}

// Fails every call without writing bytesRead, so the library's own error code can be told apart
// from a passed-through one.
JvtResult failingSource(void*, file_pos_t, uint8_t*, uint32_t, uint32_t*)
{
    return jvtErrCallbackRead;
}

// Bytes that vary from one position to the next, from (i * 31 + 7) truncated to 8 bits: i = 0
// gives 7, i = 1 gives 38, i = 9 gives 286 - 256 = 30.
Bytes contentOf(size_t size)
{
    Bytes content(size);
    for (size_t i = 0; i < size; ++i)
        content[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return content;
}

// Frames |payload| as a Base64 container and throws on failure, so a test never runs on an empty
// frame.
Bytes container(const Bytes& payload)
{
    uint8_t* framed = nullptr;
    size_t framedSize = 0;
    if (JvtConvertPayloadToContainer(payload.data(), payload.size(), JvtContainerEncodingBase64, &framed,
                                     &framedSize) != jvtOk)
        throw std::runtime_error("container writer");
    // The bytes are copied out before NstdcFree releases the library's buffer.
    Bytes out(framed, framed + framedSize);
    NstdcFree(framed);
    return out;
}

// Each test runs between library initialisation and deinitialisation; CatalogHashRefusals
// deinitialises itself and must initialise again before TearDown runs.
class VerificationContext : public ::testing::Test
{
protected:
    void SetUp() override { JvtInitializeLibrary(); }
    void TearDown() override { JvtDeInitializeLibrary(); }
};

// More than one 1 MiB piece, without a container: result 1, the digest of
// every byte, and every read of the content asked for 1 MiB although the
// caller named 4096.
TEST_F(VerificationContext, CatalogHashOfContentWithoutContainer)
{
    // 1 MiB plus 1000 bytes needs at least two reads; the second returns only the last 1000 bytes.
    Source source{contentOf(1048576 + 1000), {}};
    Bytes digest(32);
    EXPECT_EQ(JvtCalculateCatalogHashByCallback(readSource, &source, 4096, jvtGost3411_2012_256, digest.data(),
                                                digest.size()),
              1);
    // The digest matches one computed independently by the CMS kit over every byte.
    EXPECT_EQ(digest, kit::Streebog256(source.data));
    EXPECT_NE(std::count(source.requestedSizes.begin(), source.requestedSizes.end(), 1048576u), 0);
    // No call used the 4096 the caller named.
    EXPECT_EQ(std::count(source.requestedSizes.begin(), source.requestedSizes.end(), 4096u), 0);
}

// With a trailing container the catalog digest still covers all bytes, the
// container included; the context's checked digest covers the bytes before
// it.
TEST_F(VerificationContext, ContainerFoundAndIncludedInTheCatalogHash)
{
    Bytes content = contentOf(5000);
    Bytes framed = container(Bytes(100, 0x42));
    Source source{content, {}};
    source.data.insert(source.data.end(), framed.begin(), framed.end());

    Bytes digest(32);
    // 0 here against 1 in the test before: the result tells whether a container was found, and the
    // digest is the same in both cases.
    EXPECT_EQ(JvtCalculateCatalogHashByCallback(readSource, &source, 4096, jvtGost3411_2012_256, digest.data(),
                                                digest.size()),
              0);
    EXPECT_EQ(digest, kit::Streebog256(source.data));

    JvtVerificationContext context;
    ASSERT_EQ(JvtVerificationContext_Initialize(jvtGost3411_2012_256, &context), jvtOk);
    // A fresh Source keeps this pass's requested sizes apart from the first pass.
    Source again{source.data, {}};
    EXPECT_EQ(JvtVerificationContext_ProcessContentAndPrepareContext(readSource, &again, &context), 0);
    // Entire size is 5000 plus the frame's length; the checked size and the container's position
    // are both 5000, so the container follows the checked bytes directly.
    EXPECT_EQ(context.entireContentSize, source.data.size());
    EXPECT_EQ(context.checkedContentSize, content.size());
    EXPECT_EQ(context.signatureContainerPosition, content.size());
    ASSERT_EQ(context.signatureContainerSize, framed.size());
    EXPECT_EQ(Bytes(context.signatureContainer, context.signatureContainer + framed.size()), framed);
    EXPECT_EQ(Bytes(context.checkedContentHash, context.checkedContentHash + 32), kit::Streebog256(content));
    EXPECT_EQ(Bytes(context.entireContentHash, context.entireContentHash + 32), kit::Streebog256(source.data));
    JvtVerificationContext_Cleanup(&context);
}

TEST_F(VerificationContext, WithoutContainerTheCheckedHashIsZeroAndCoversAll)
{
    JvtVerificationContext context;
    ASSERT_EQ(JvtVerificationContext_Initialize(jvtGost3411_2012_256, &context), jvtOk);
    Source source{contentOf(300), {}};
    // With no container the checked size covers all 300 bytes, yet the checked hash stays all
    // zeros.
    EXPECT_EQ(JvtVerificationContext_ProcessContentAndPrepareContext(readSource, &source, &context), 1);
    EXPECT_EQ(context.checkedContentSize, 300u);
    EXPECT_EQ(Bytes(context.checkedContentHash, context.checkedContentHash + 32), Bytes(32, 0));
    EXPECT_EQ(context.signatureContainer, nullptr);
    JvtVerificationContext_Cleanup(&context);
}

TEST_F(VerificationContext, CatalogHashAndContextSetters)
{
    JvtVerificationContext context;
    ASSERT_EQ(JvtVerificationContext_Initialize(jvtGost3411_2012_256, &context), jvtOk);
    Bytes digest(32, 0xAB);
    // The given digest is stored as the entire-content hash.
    EXPECT_EQ(JvtVerificationContext_SetCatalogHash(jvtGost3411_2012_256, digest.data(), 32, &context), jvtOk);
    EXPECT_EQ(Bytes(context.entireContentHash, context.entireContentHash + 32), digest);
    // Another algorithm, another size, no digest.
    EXPECT_EQ(JvtVerificationContext_SetCatalogHash(jvtGost3411_2012_512, digest.data(), 32, &context),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtVerificationContext_SetCatalogHash(jvtGost3411_2012_256, digest.data(), 31, &context),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtVerificationContext_SetCatalogHash(jvtGost3411_2012_256, nullptr, 32, &context),
              jvtErrInvalidArgument);
    // Filled with a non-zero pattern so that the reset's zeros can be seen.
    std::memset(context.checkedContentHash, 0x11, 32);
    EXPECT_EQ(JvtVerificationContext_ResetContentHash(&context), jvtOk);
    EXPECT_EQ(Bytes(context.checkedContentHash, context.checkedContentHash + 32), Bytes(32, 0));
    JvtVerificationContext_Cleanup(&context);
    // The context is no longer in use after Cleanup, so it can be used to try an invalid
    // algorithm.
    EXPECT_EQ(JvtVerificationContext_Initialize(jvtHashAlgorithmInvalid, &context), jvtErrInvalidArgument);
}

TEST_F(VerificationContext, CatalogHashRefusals)
{
    Source source{contentOf(10), {}};
    Bytes digest(64);
    // A buffer size of 0 is refused, although reads happen in 1 MiB pieces anyway.
    EXPECT_EQ(JvtCalculateCatalogHashByCallback(readSource, &source, 0, jvtGost3411_2012_256, digest.data(), 32),
              jvtErrInvalidArgument);
    // A 64-byte digest buffer is refused for the 256-bit algorithm.
    EXPECT_EQ(JvtCalculateCatalogHashByCallback(readSource, &source, 4096, jvtGost3411_2012_256, digest.data(), 64),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCalculateCatalogHashByCallback(readSource, nullptr, 4096, jvtGost3411_2012_256, digest.data(), 32),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCalculateCatalogHashByCallback(nullptr, &source, 4096, jvtGost3411_2012_256, digest.data(), 32),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCalculateCatalogHashByCallback(readSource, &source, 4096, jvtHashAlgorithmInvalid, digest.data(), 32),
              jvtErrInvalidArgument);
    // A failing source is passed through.
    EXPECT_EQ(JvtCalculateCatalogHashByCallback(failingSource, &source, 4096, jvtGost3411_2012_256, digest.data(), 32),
              jvtErrCallbackRead);
    // Not initialised.
    JvtDeInitializeLibrary();
    // Same valid arguments as the calls above, refused only because the library is not
    // initialised.
    EXPECT_EQ(JvtCalculateCatalogHashByCallback(readSource, &source, 4096, jvtGost3411_2012_256, digest.data(), 32),
              jvtErrNotInitialized);
    // Restores initialisation so that TearDown's deinitialisation stays balanced.
    JvtInitializeLibrary();
}

}  // namespace
}  // namespace nvs_trust_test
