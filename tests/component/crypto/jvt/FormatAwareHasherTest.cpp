// PE-aware hasher: the digest does not depend on how the content is cut into
// pieces, equals the digest of the content with the CheckSum field and the
// security entry zeroed for PE images (and of the plain content otherwise),
// and equals what the format-aware reader hands out where the two accept the
// same images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "LittleEndian.h"
#include "format_aware_hasher.h"
#include "format_aware_reader.h"
#include "jvt_crypto.h"

namespace
{

using Bytes = std::vector<uint8_t>;
using nvs_test::PutLe16;
using nvs_test::PutLe32;

// No byte of the pattern is 0, so a zeroed byte always shows.
Bytes Pattern(size_t size)
{
    // Byte i is (i * 13 + 5) % 255 + 1, which lies in 1..255. For example, byte 0 is 6 and byte 1
    // is 19.
    Bytes bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<uint8_t>((i * 13 + 5) % 255 + 1);
    return bytes;
}

struct PeLayout
{
    // 0x10b is the PE32 magic and 0x20b the PE32+ one. lfanew 0x80 places the PE signature at byte
    // 128.
    uint16_t magic = 0x10b;
    uint32_t lfanew = 0x80;
    uint32_t rvaCount = 16;
    int optionalHeaderSizeDelta = 0;  // added to the size the directory needs
    size_t tail = 300;                // bytes after the optional header
};

size_t DirectoryOffset(const PeLayout& l)
{
    // The directory follows the PE signature (4 bytes), the file header (20) and the optional
    // header's fixed fields, which take 96 bytes for PE32 and 112 for PE32+. For the default
    // layout that is 128 + 24 + 96 = 248.
    return l.lfanew + 24 + (l.magic == 0x20b ? 112 : 96);
}

size_t OptionalHeaderSize(const PeLayout& l)
{
    // The size is the fixed fields plus 8 bytes per directory entry: 96 + 8 * 16 = 224 for the
    // default PE32 and 240 for PE32+, before the delta is added.
    return DirectoryOffset(l) - l.lfanew - 24 + 8 * l.rvaCount + l.optionalHeaderSizeDelta;
}

Bytes BuildPe(const PeLayout& l)
{
    // For the default PE32, end = 128 + 24 + 224 = 376, so the image is 376 + 300 = 676 bytes.
    const size_t end = l.lfanew + 24 + OptionalHeaderSize(l);
    Bytes image = Pattern(end + l.tail);
    // The writes over the pattern are: the MZ signature, the word at 24, e_lfanew at 60, the PE
    // signature, SizeOfOptionalHeader 20 bytes after the signature, the magic, and
    // NumberOfRvaAndSizes in the four bytes just before the directory.
    PutLe16(image, 0, 0x5a4d);
    PutLe16(image, 24, 0x40);
    PutLe32(image, 60, l.lfanew);
    PutLe32(image, l.lfanew, 0x4550);
    PutLe16(image, l.lfanew + 4 + 16, static_cast<uint16_t>(OptionalHeaderSize(l)));
    PutLe16(image, l.lfanew + 24, l.magic);
    PutLe32(image, DirectoryOffset(l) - 4, l.rvaCount);
    return image;
}

// The image with the CheckSum and, with more than 4 entries, the security
// entry zeroed: what a PE digest must cover.
Bytes Masked(const PeLayout& l)
{
    Bytes image = BuildPe(l);
    // CheckSum sits 64 bytes into the optional header for both magics. Directory entry 4 lies 32
    // bytes in and is 8 bytes long, and it exists only when more than 4 entries are declared.
    std::fill_n(image.begin() + l.lfanew + 24 + 64, 4, 0);
    if (l.rvaCount > 4)
        std::fill_n(image.begin() + DirectoryOffset(l) + 32, 8, 0);
    return image;
}

class FormatAwareHasherTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(JvtInitializeLibrary(), jvtOk); }
    void TearDown() override { JvtDeInitializeLibrary(); }
};

Bytes PlainDigest(const Bytes& content)
{
    JvtHasher* hasher = nullptr;
    EXPECT_EQ(JvtCreateHasher(jvtGost3411_2012_256, &hasher), jvtOk);
    Bytes digest(32);
    EXPECT_EQ(JvtUpdateHasher(hasher, content.data(), content.size()), jvtOk);
    EXPECT_EQ(JvtFinalizeHasher(hasher, digest.data(), digest.size()), jvtOk);
    JvtDeleteHasher(hasher);
    return digest;
}

Bytes ReaderDigest(const Bytes& content)
{
    JvtReaderCallback read = nullptr;
    void* context = nullptr;
    // The reader's whole output is read at offset 0, the full count is required, and then it is
    // hashed plainly, so its masking can be compared with the hasher's.
    EXPECT_EQ(JvtCreateFormatAwareReaderFromBuffer(content.data(), content.size(), &read, &context, nullptr), jvtOk);
    Bytes all(content.size());
    uint32_t count = 0;
    EXPECT_EQ(read(context, 0, all.data(), static_cast<uint32_t>(all.size()), &count), jvtOk);
    EXPECT_EQ(count, all.size());
    JvtDestroyFormatAwareReader(context);
    return PlainDigest(all);
}

// Digest and format of the handler fed in pieces of |piece| bytes.
Bytes HandlerDigest(const Bytes& content, size_t piece, JvtFileFormat* format)
{
    JvtFormatAwareContentHandler* handler = nullptr;
    EXPECT_EQ(JvtFormatAwareContentHandler_Create(jvtGost3411_2012_256, &handler), jvtOk);
    // The content is fed in steps of piece bytes; the last step takes only what is left.
    for (size_t at = 0; at < content.size(); at += piece)
        EXPECT_EQ(
            JvtFormatAwareContentHandler_Update(handler, content.data() + at, std::min(piece, content.size() - at)),
            jvtOk);
    Bytes digest(32);
    EXPECT_EQ(JvtFormatAwareContentHandler_Finalize(handler, digest.data(), digest.size(), format), jvtOk);
    JvtFormatAwareContentHandler_Delete(handler);
    return digest;
}

struct Case
{
    const char* name;
    Bytes content;
    JvtFileFormat format;
    Bytes expectedContent;  // what a plain hash of the digest covers
    bool readerAgrees;
};

std::vector<Case> Cases()
{
    PeLayout pe32;
    PeLayout pe64;
    pe64.magic = 0x20b;
    PeLayout pe32Rva4;
    pe32Rva4.rvaCount = 4;
    PeLayout pe32Gap;
    pe32Gap.optionalHeaderSizeDelta = 8;  // directory ends before the header
    // In the cut cases, 0x80 + 24 + 80 = 232 bytes stops inside the optional header spanning
    // 152..375. 63 bytes is one short of holding e_lfanew at 60..63. Both must hash as plain
    // content.
    const Bytes pe32Bytes = BuildPe(pe32);
    const Bytes text = Pattern(5000);
    return {
        {"PE32", pe32Bytes, jvtFileFormatPortableExecutable32, Masked(pe32), true},
        {"PE32+", BuildPe(pe64), jvtFileFormatPortableExecutable64, Masked(pe64), true},
        {"PE32, 4 directory entries: CheckSum only", BuildPe(pe32Rva4), jvtFileFormatPortableExecutable32,
         Masked(pe32Rva4), true},
        {"not PE", text, jvtFileFormatUnspecified, text, true},
        {"PE32 cut inside the optional header", Bytes(pe32Bytes.begin(), pe32Bytes.begin() + 0x80 + 24 + 80),
         jvtFileFormatUnspecified, Bytes(pe32Bytes.begin(), pe32Bytes.begin() + 0x80 + 24 + 80), true},
        {"63 bytes of a PE32", Bytes(pe32Bytes.begin(), pe32Bytes.begin() + 63), jvtFileFormatUnspecified,
         Bytes(pe32Bytes.begin(), pe32Bytes.begin() + 63), true},
        {"empty", {}, jvtFileFormatUnspecified, {}, true},
        // The hasher needs the directory to end where the optional header
        // ends; the reader does not, so the two disagree here.
        {"PE32, directory 8 bytes short of the optional header end", BuildPe(pe32Gap), jvtFileFormatUnspecified,
         BuildPe(pe32Gap), false},
    };
}

}  // namespace

TEST_F(FormatAwareHasherTest, DigestDoesNotDependOnPieceSize)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        const Bytes expected = PlainDigest(c.expectedContent);
        // Pieces of 1, 7 and 64 bytes cut across every field, and 1 << 20 feeds each case in one
        // piece.
        for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1) << 20})
        {
            SCOPED_TRACE(piece);
            // 99 is not among the formats the cases expect, so a Finalize that never writes the
            // format fails the check.
            JvtFileFormat format = static_cast<JvtFileFormat>(99);
            EXPECT_EQ(HandlerDigest(c.content, piece, &format), expected);
            EXPECT_EQ(format, c.format);
        }
        // In the one case the reader accepts and the hasher does not, the two digests must differ.
        if (c.readerAgrees)
            EXPECT_EQ(ReaderDigest(c.content), expected);
        else
            EXPECT_NE(ReaderDigest(c.content), expected);
    }
}

TEST_F(FormatAwareHasherTest, HasherFormMatchesHandlerAndClonesMidway)
{
    PeLayout pe64;
    pe64.magic = 0x20b;
    const Bytes image = BuildPe(pe64);
    const Bytes expected = PlainDigest(Masked(pe64));

    JvtHasher* hasher = nullptr;
    ASSERT_EQ(JvtCreateFormatAwareHasher(jvtGost3411_2012_256, &hasher), jvtOk);
    EXPECT_EQ(JvtGetHashDigestSize(hasher), 32u);
    EXPECT_EQ(JvtGetHashAlgorithmIdentifier(hasher), jvtGost3411_2012_256);
    // Cut inside the CheckSum field, then clone: both halves go on alone.
    const size_t cut = 0x80 + 24 + 66;
    // 0x80 + 24 + 66 = 218 falls two bytes into the CheckSum at 216..219.
    ASSERT_EQ(JvtUpdateHasher(hasher, image.data(), cut), jvtOk);
    JvtHasher* clone = nullptr;
    ASSERT_EQ(JvtCloneHasher(hasher, &clone), jvtOk);
    Bytes a(32), b(32);
    for (JvtHasher* h : {hasher, clone})
        ASSERT_EQ(JvtUpdateHasher(h, image.data() + cut, image.size() - cut), jvtOk);
    ASSERT_EQ(JvtFinalizeHasher(hasher, a.data(), a.size()), jvtOk);
    ASSERT_EQ(JvtFinalizeHasher(clone, b.data(), b.size()), jvtOk);
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);

    // After a reset the hasher takes a new content.
    ASSERT_EQ(JvtResetHasher(hasher), jvtOk);
    // After the reset a non-PE input must hash as plain content, so no PE state from the image may
    // remain.
    const Bytes text = Pattern(100);
    ASSERT_EQ(JvtUpdateHasher(hasher, text.data(), text.size()), jvtOk);
    ASSERT_EQ(JvtFinalizeHasher(hasher, a.data(), a.size()), jvtOk);
    EXPECT_EQ(a, PlainDigest(text));
    JvtDeleteHasher(clone);
    JvtDeleteHasher(hasher);

    JvtHasher* none = nullptr;
    EXPECT_EQ(JvtCreateFormatAwareHasher(jvtGost3411_2012_256, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateFormatAwareHasher(jvtHashAlgorithmInvalid, &none), jvtErrInvalidArgument);
}

TEST_F(FormatAwareHasherTest, HandlerLifecycle)
{
    JvtFormatAwareContentHandler* handler = nullptr;
    EXPECT_EQ(JvtFormatAwareContentHandler_Create(jvtGost3411_2012_256, nullptr), jvtErrInvalidArgument);
    // GOST 2012 with 512 bits gives a 64-byte digest.
    ASSERT_EQ(JvtFormatAwareContentHandler_Create(jvtGost3411_2012_512, &handler), jvtOk);
    EXPECT_EQ(JvtFormatAwareContentHandler_GetHashDigestSize(handler), 64u);
    EXPECT_EQ(JvtFormatAwareContentHandler_JvtHashAlgorithmIdentifier(handler), jvtGost3411_2012_512);
    EXPECT_EQ(JvtFormatAwareContentHandler_GetHashDigestSize(nullptr), 0u);
    EXPECT_EQ(JvtFormatAwareContentHandler_Update(nullptr, "", 0), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFormatAwareContentHandler_Update(handler, nullptr, 1), jvtErrInvalidArgument);

    Bytes digest(64);
    // A 32-byte buffer is too small for the 64-byte digest, while a null format pointer is
    // accepted.
    EXPECT_EQ(JvtFormatAwareContentHandler_Finalize(handler, digest.data(), 32, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFormatAwareContentHandler_Finalize(handler, digest.data(), digest.size(), nullptr), jvtOk);
    // After a Finalize, a second Finalize and any Update are refused until Reset.
    EXPECT_EQ(JvtFormatAwareContentHandler_Finalize(handler, digest.data(), digest.size(), nullptr),
              jvtErrInvalidState);
    EXPECT_EQ(JvtFormatAwareContentHandler_Update(handler, "a", 1), jvtErrInvalidState);
    ASSERT_EQ(JvtFormatAwareContentHandler_Reset(handler), jvtOk);
    EXPECT_EQ(JvtFormatAwareContentHandler_Update(handler, "a", 1), jvtOk);
    EXPECT_EQ(JvtFormatAwareContentHandler_Delete(handler), jvtOk);
    EXPECT_EQ(JvtFormatAwareContentHandler_Delete(nullptr), jvtErrInvalidArgument);
}
