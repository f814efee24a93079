// Signatures end to end: a raw signature from the test-only signer is turned
// into text, appended with the library's appending call, found again, turned
// back into raw form and checked by the traits' check routine.
#include "lumo_test_util.h"

#include "test_signer.h"

namespace lumo_test
{
namespace
{

using nvs::testsigner::ByteOrder;
using nvs::testsigner::SigningKey;

// Hashes |data| as one whole object: with a null callback the buffer itself is the object, as the
// last checks of LumoAppend below show.
Bytes HashOf(HLUMO instance, Bytes data)
{
    void* hash = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(LUMO_HashObjectByBuffer(instance, data.data(), static_cast<std::uint32_t>(data.size()), nullptr, nullptr,
                                      &hash, &size),
              LUMO_ERR_OK);
    return Take(hash, size);
}

// Appends |text| to |data| through a list object read in 7-byte chunks.
Bytes Append(HLUMO instance, const Bytes& data, const Bytes& text)
{
    StreamSource source;
    source.data = data;
    source.chunk = 7;
    List list = MakeList();
    // The working buffer is exactly one chunk long, so each read through StreamSource::Callback
    // fills at most this buffer.
    Bytes work(7);
    // The object goes in under id 0; LumoAppend shows that a list with only an id-1 object added
    // by LUMO_ParList_AddObjectHash gives LUMO_ERR_OBJECT_NOT_FOUND instead.
    LUMO_ParList_AddBufferedObject(list.get(), 0, work.data(), 7, &StreamSource::Callback, &source);
    void* out = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(LUMO_SignOneObjectToObjectBySignBuffer(instance, list.get(), text.data(),
                                                     static_cast<std::uint32_t>(text.size()), &out, &size),
              LUMO_ERR_OK);
    // The library must end the stream it began, even after reading it to the last chunk.
    EXPECT_TRUE(source.Ended());
    return Take(out, size);
}

// Finds the last signature of a signed object: the hash before it and the
// raw signatures its text holds.
struct Found
{
    // Holds the first failing library code; when it is not LUMO_ERR_OK, |raw| may be empty or
    // partial.
    std::uint32_t result = 0;
    Bytes hash;
    std::vector<Bytes> raw;
};

Found FindAndDecode(HLUMO instance, Bytes signed_data)
{
    Found f;
    // Sized to the 32 bytes passed below; LumoSignSearch.Refusals shows a 20-byte hash buffer is
    // refused.
    f.hash.resize(32);
    std::uint8_t* sign = nullptr;
    std::uint32_t sign_size = 0;
    // The trailing nullptr means the signature's position is not asked for.
    f.result = LUMO_HashBufferFindSign(instance, signed_data.data(), static_cast<std::uint32_t>(signed_data.size()),
                                       nullptr, nullptr, f.hash.data(), 32, &sign, &sign_size, nullptr);
    // When no signature is found there is no text to decode, so |raw| stays empty.
    if (f.result != LUMO_ERR_OK)
        return f;
    Bytes text = Take(sign, sign_size);
    List list = MakeList();
    // Turns the text form back into a list of raw signatures. A conversion failure overwrites
    // |result|, but the loop below still collects whatever the list holds.
    f.result = LUMO_CreateSignatureTraits(instance)->ConvertSignatureToRawList(text.data(), sign_size, list.get());
    // Each object in the list is one raw signature, visited in list order.
    for (HLUMOLISTOBJ o = LUMO_ParList_GetFirstObject(list.get()); o != nullptr;
         o = LUMO_ParList_GetNextObject(list.get(), o))
    {
        std::uint32_t size = 0;
        std::uint32_t id = LUMO_ParList_GetObjectId(list.get(), o);
        // Two calls: the first, with a null buffer, only reports the size, and the second fills a
        // vector of that size.
        LUMO_ParList_GetObject(list.get(), id, nullptr, &size);
        Bytes v(size);
        LUMO_ParList_GetObject(list.get(), id, v.data(), &size);
        f.raw.push_back(v);
    }
    return f;
}

// Runs the instance's GOST traits CheckSign over raw signature, hash and public key, and returns
// the library code, LUMO_ERR_OK when the signature verifies.
std::uint32_t Check(HLUMO instance, const Bytes& sign, const Bytes& hash, const Bytes& key)
{
    return LUMO_GetGostTraits(instance)->CheckSign(instance, sign.data(), static_cast<std::uint32_t>(sign.size()),
                                                   hash.data(), static_cast<std::uint32_t>(hash.size()), key.data(),
                                                   static_cast<std::uint32_t>(key.size()));
}

// Takes |b| by value, so only the returned copy has the low bit of byte |at| flipped; |at| must be
// below b.size().
Bytes Flip(Bytes b, std::size_t at)
{
    b[at] ^= 0x01;
    return b;
}

struct Curve
{
    const char* what;
    LUMO_GOST kind;
    int curve_id;      // the signer's curve: a GostCurveId, or 0 for the 2001 test curve
    std::uint8_t tag;  // curve byte of a descriptor, 0 for the bare forms
    // Byte order the signer uses for both signature and public key: Component for the 2012 rows,
    // BigEndian for the 2001 row.
    ByteOrder order;
};

// Only the curve-100 row has a nonzero tag, so it is the only one that takes the list path below.
const Curve kCurves[] = {
    {"GOST 2012 curve 4", LUMO_GOST_2012, 4, 0, ByteOrder::Component},
    {"GOST 2012 512-bit curve 100", LUMO_GOST_2012, 100, 100, ByteOrder::Component},
    {"GOST 2001 test curve", LUMO_GOST_2001, 0, 0, ByteOrder::BigEndian},
};

TEST(LumoSignRoundTrip, VerifiesAndFailsWhenAltered)
{
    for (const Curve& c : kCurves)
    {
        SCOPED_TRACE(c.what);
        Instance instance = MakeInstance(c.kind);
        // A curve_id of 0 selects the signer's named 2001 test curve instead of a numbered curve.
        SigningKey key = c.curve_id != 0 ? SigningKey::generate(c.curve_id) : SigningKey::generate("GOST2001-test");
        const Bytes data = Pattern(3000, 11);
        const Bytes hash = HashOf(instance.get(), data);
        // The hash is signed, not the data, so the signature stays valid only while the bytes
        // before it are unchanged.
        const Bytes raw = key.sign(hash, c.order);
        Bytes pub = key.publicKey(c.order);

        Bytes text;
        // The bare forms convert directly; the 64 passed below is the raw length of the two tag-0
        // rows.
        if (c.tag == 0)
        {
            const LUMO_AbstractSignatureTraits* t = LUMO_CreateSignatureTraits(instance.get());
            // The text form has the fixed size the traits report, whatever the raw input.
            text.resize(t->GetInternalSignatureSize());
            ASSERT_EQ(t->ConvertSignatureToInternalFormat(raw.data(), 64, text.data(),
                                                          static_cast<std::uint32_t>(text.size())),
                      LUMO_ERR_OK);
        }
        else
        {
            // The 512-bit form goes through a list: one descriptor with its curve byte.
            List list = MakeList();
            const Bytes descriptor = Concat({{c.tag}, raw});
            LUMO_ParList_AddObjectHash(list.get(), 1, descriptor.data(), static_cast<std::uint32_t>(descriptor.size()));
            std::uint8_t* out = nullptr;
            std::uint32_t size = 0;
            ASSERT_EQ(LUMO_Gost2012_SignatureTraits_Vtbl.ConvertSignatureListToInternalFormat(list.get(), &out, &size),
                      LUMO_ERR_OK);
            text = Take(out, size);
            // The key gets the same curve byte as the signature; LumoCheckSign2012 shows that
            // mismatched curve bytes are refused.
            pub = Concat({{c.tag}, pub});
        }

        const Bytes signed_data = Append(instance.get(), data, text);
        // Appending is plain concatenation: data followed by the signature text, with nothing
        // between them.
        ASSERT_EQ(signed_data, Concat({data, text}));
        Found f = FindAndDecode(instance.get(), signed_data);
        ASSERT_EQ(f.result, LUMO_ERR_OK);
        ASSERT_EQ(f.raw.size(), 1u);
        // The hash found is that of the 3000 data bytes alone, because it stops where the
        // signature text begins.
        EXPECT_EQ(f.hash, hash);
        EXPECT_EQ(Check(instance.get(), f.raw[0], f.hash, pub), LUMO_ERR_OK);

        // Its bad twins: altered data, signature and key.
        const Found tampered = FindAndDecode(instance.get(), Flip(signed_data, 100));
        ASSERT_EQ(tampered.result, LUMO_ERR_OK);
        EXPECT_NE(Check(instance.get(), tampered.raw[0], tampered.hash, pub), LUMO_ERR_OK);
        // Each of the next three checks alters exactly one input: the last signature byte, the
        // first hash byte, or the last key byte.
        EXPECT_NE(Check(instance.get(), Flip(f.raw[0], f.raw[0].size() - 1), f.hash, pub), LUMO_ERR_OK);
        EXPECT_NE(Check(instance.get(), f.raw[0], Flip(f.hash, 0), pub), LUMO_ERR_OK);
        EXPECT_NE(Check(instance.get(), f.raw[0], f.hash, Flip(pub, pub.size() - 1)), LUMO_ERR_OK);
    }
}

TEST(LumoCheckSign2012, CurveBytesOfSignatureAndKey)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    SigningKey key = SigningKey::generate(4);
    const Bytes hash = Pattern(32, 1);
    const Bytes raw = key.sign(hash);
    const Bytes pub = key.publicKey();
    // A bare 64-byte signature with a bare key verifies on curve 4.
    EXPECT_EQ(Check(instance.get(), raw, hash, pub), LUMO_ERR_OK);
    // A 65-byte signature whose first byte is 4 is the same signature.
    EXPECT_EQ(Check(instance.get(), Concat({{4}, raw}), hash, pub), LUMO_ERR_OK);
    // A leading curve byte of 4 on the key is accepted just as it is on the signature.
    EXPECT_EQ(Check(instance.get(), Concat({{4}, raw}), hash, Concat({{4}, pub})), LUMO_ERR_OK);
    // Extra bytes after the expected size are ignored.
    EXPECT_EQ(Check(instance.get(), Concat({{4}, raw, {1, 2}}), hash, pub), LUMO_ERR_OK);
    // Curve 100 asks for 128 signature bytes: too short.
    EXPECT_EQ(Check(instance.get(), Concat({{100}, raw}), hash, pub), LUMO_ERR_INVALID_SIGN);
    // Unknown curve, mismatched curves, empty signature.
    EXPECT_EQ(Check(instance.get(), Concat({{9}, raw}), hash, pub), LUMO_ERR_INVALID_SIGN);
    // Curve byte 1 names a different curve from the key's curve 4.
    EXPECT_EQ(Check(instance.get(), Concat({{1}, raw}), hash, pub), LUMO_ERR_INVALID_SIGN);
    // An empty signature is refused with LUMO_ERR_INVALID_SIGN rather than read past its end.
    EXPECT_EQ(Check(instance.get(), Bytes(), hash, pub), LUMO_ERR_INVALID_SIGN);
}

TEST(LumoCheckSign2001, RangeOfRAndS)
{
    Instance instance = MakeInstance(LUMO_GOST_2001);
    SigningKey key = SigningKey::generate("GOST2001-test");
    const Bytes hash = Pattern(32, 2);
    const Bytes raw = key.sign(hash, ByteOrder::BigEndian);
    const Bytes pub = key.publicKey(ByteOrder::BigEndian);
    // The group order q, in the same 32-byte big-endian layout as r and s, so Concat({q, s}) puts
    // r exactly at the upper bound.
    const Bytes q = key.groupOrder();
    ASSERT_EQ(Check(instance.get(), raw, hash, pub), LUMO_ERR_OK);
    // With BigEndian order, the raw signature is r in bytes 0 to 31 followed by s in bytes 32 to
    // 63.
    const Bytes r(raw.begin(), raw.begin() + 32), s(raw.begin() + 32, raw.end());
    const Bytes zero(32, 0);
    // r or s of 0 or q is refused; r and s swapped does not verify.
    for (const Bytes& bad : {Concat({zero, s}), Concat({r, zero}), Concat({q, s}), Concat({r, q}), Concat({s, r})})
    {
        EXPECT_NE(Check(instance.get(), bad, hash, pub), LUMO_ERR_OK);
    }
    // One byte short of 64 gives LUMO_ERR_INVALID_SIGN itself, not just any failure code.
    EXPECT_EQ(Check(instance.get(), Bytes(raw.begin(), raw.begin() + 63), hash, pub), LUMO_ERR_INVALID_SIGN);
}

TEST(LumoAppend, EmptyObjectAndFailingBegin)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const Bytes sign = Text("signature");
    Bytes work(16);
    void* out = nullptr;
    std::uint32_t size = 0;

    // A source with no data is an empty object, so the output is the signature text alone.
    StreamSource empty;
    ASSERT_EQ(LUMO_SignBufferBySign(instance.get(), work.data(), 16, &StreamSource::Callback, &empty, sign.data(), 9,
                                    &out, &size),
              LUMO_ERR_OK);
    EXPECT_EQ(Take(out, size), sign);

    StreamSource failing;
    // When the begin call fails, the result is LUMO_ERR_CALLBACK_READ_ERROR, nothing is handed
    // out, and no end call follows.
    failing.fail_begin = true;
    out = nullptr;
    EXPECT_EQ(LUMO_SignBufferBySign(instance.get(), work.data(), 16, &StreamSource::Callback, &failing, sign.data(), 9,
                                    &out, &size),
              LUMO_ERR_CALLBACK_READ_ERROR);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(failing.Ended());

    StreamSource broken;
    broken.data = Pattern(100, 1);
    // A failing read comes after a successful begin, so unlike the case above, the stream must
    // still be ended.
    broken.fail_read = 3;
    EXPECT_EQ(LUMO_SignBufferBySign(instance.get(), work.data(), 16, &StreamSource::Callback, &broken, sign.data(), 9,
                                    &out, &size),
              LUMO_ERR_CALLBACK_READ_ERROR);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(broken.Ended());

    // Without a callback the buffer is the whole object.
    ASSERT_EQ(LUMO_SignBufferBySign(instance.get(), work.data(), 16, nullptr, nullptr, sign.data(), 9, &out, &size),
              LUMO_ERR_OK);
    EXPECT_EQ(Take(out, size), Concat({work, sign}));

    List list = MakeList();
    // This list holds only an object added by LUMO_ParList_AddObjectHash under id 1, and signing
    // it gives LUMO_ERR_OBJECT_NOT_FOUND.
    LUMO_ParList_AddObjectHash(list.get(), 1, work.data(), 16);
    EXPECT_EQ(LUMO_SignOneObjectToObjectBySignBuffer(instance.get(), list.get(), sign.data(), 9, &out, &size),
              LUMO_ERR_OBJECT_NOT_FOUND);
}

}  // namespace
}  // namespace lumo_test
