// Single-object signature checks: an embedded text signature against a tree
// of keys, and lists of objects.
#include "chain_util.h"

namespace chain_test
{
namespace
{

using nvs::testsigner::ByteOrder;

// A keys tree holding the given key values.
Tree KeysTree(const std::vector<Bytes>& values)
{
    // The returned Tree owns the root; an empty list of values yields a keys tree with no key
    // nodes.
    Tree tree(DATA_Add(nullptr, nullptr, LUMO_PID_KEY_REG, 0, 0));
    for (const Bytes& v : values)
    {
        // Each key asks for a PID not yet used in the tree, so several keys sit side by side; a
        // zero-length value still gets its own node.
        TPX_dword pid = LUMO_FindUniquePID(tree.get(), LUMO_PID_KEY);
        DATA_Add(tree.get(), nullptr, pid, reinterpret_cast<TPX_size_t>(v.data()), v.size());
    }
    return tree;
}

// Reads the 4-byte status property, falling back to LUMO_ERR_OK when it cannot be read, so an
// unstamped object and a passed one look alike.
std::uint32_t Status(HLUMOLIST list, HLUMOLISTOBJ o)
{
    std::uint32_t v = 0, size = 4;
    return LUMO_ParList_GetObjectProp(list, o, LUMO_OBJPROP_STATUS, &v, &size) == LUMO_ERR_OK ? v : LUMO_ERR_OK;
}

// The list passes only when at least one object verifies and none fails; a lone hash object,
// parameters alone or an empty list never count as success.
TEST(LumoCheckObjectList, SucceedsOnlyWhenSomethingVerifiedAndNothingFailed)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const Key key = Key::generate(4), other = Key::generate(4);
    Tree keys = KeysTree({nvs::v1fixture::KeyValue(LUMO_GOST_2012, key)});
    // good is signed by the key in the tree, bad by an unrelated key, and plain carries no
    // signature.
    Bytes good = nvs::v1fixture::Sign(LUMO_GOST_2012, lumo_test::Pattern(300, 1), key);
    Bytes bad = nvs::v1fixture::Sign(LUMO_GOST_2012, lumo_test::Pattern(300, 2), other);
    Bytes plain = lumo_test::Pattern(300, 3);

    {
        SCOPED_TRACE("one signed object");
        List list = MakeList();
        HLUMOLISTOBJ o = LUMO_ParList_AddBufferedObject(list.get(), 1, good.data(), Size32(good), nullptr, nullptr);
        EXPECT_EQ(Name(LUMO_CheckObjectList(instance.get(), list.get(), keys.get())), "LUMO_ERR_OK");
        EXPECT_EQ(Status(list.get(), o), LUMO_ERR_OK);
    }
    {
        SCOPED_TRACE("one of two signed by another key");
        List list = MakeList();
        HLUMOLISTOBJ a = LUMO_ParList_AddBufferedObject(list.get(), 1, good.data(), Size32(good), nullptr, nullptr);
        HLUMOLISTOBJ b = LUMO_ParList_AddBufferedObject(list.get(), 2, bad.data(), Size32(bad), nullptr, nullptr);
        HLUMOLISTOBJ c = LUMO_ParList_AddBufferedObject(list.get(), 3, plain.data(), Size32(plain), nullptr, nullptr);
        // With a mix the call reports SIGN_NOT_FOUND while each object keeps its own status: OK
        // for good, INVALID_SIGN for the wrong key and SIGN_NOT_FOUND for the unsigned one.
        EXPECT_EQ(Name(LUMO_CheckObjectList(instance.get(), list.get(), keys.get())), "LUMO_ERR_SIGN_NOT_FOUND");
        EXPECT_EQ(Name(Status(list.get(), a)), "LUMO_ERR_OK");
        EXPECT_EQ(Name(Status(list.get(), b)), "LUMO_ERR_INVALID_SIGN");
        EXPECT_EQ(Name(Status(list.get(), c)), "LUMO_ERR_SIGN_NOT_FOUND");
    }
    {
        // Nothing that can carry a signature: not a success.
        SCOPED_TRACE("a hash object alone");
        List list = MakeList();
        // The first 32 bytes of good serve only as an arbitrary hash value.
        HLUMOLISTOBJ h = LUMO_ParList_AddObjectHash(list.get(), 1, good.data(), 32);
        EXPECT_EQ(Name(LUMO_CheckObjectList(instance.get(), list.get(), keys.get())), "LUMO_ERR_INVALID_SIGN");
        EXPECT_EQ(Name(Status(list.get(), h)), "LUMO_ERR_INVALID_SIGN");
    }
    {
        SCOPED_TRACE("parameters alone");
        List list = MakeList();
        LUMO_ParList_AddDWordParam(list.get(), 1, 5);
        EXPECT_EQ(Name(LUMO_CheckObjectList(instance.get(), list.get(), keys.get())), "LUMO_ERR_INVALID_SIGN");
    }
    List empty = MakeList();
    // An empty list is a parameter error rather than a failed signature.
    EXPECT_EQ(Name(LUMO_CheckObjectList(instance.get(), empty.get(), keys.get())), "LUMO_ERR_INVALID_PARAMETER");
}

// A GOST 2012 text signature with two raw signatures passes when only the
// second verifies; keys trees without a usable key leave INVALID_SIGN.
TEST(LumoCheckObject, SecondRawSignatureAndEmptyKeys)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const Key key = Key::generate(4), other = Key::generate(4);
    const Bytes data = lumo_test::Pattern(500, 9);
    // Both raw signatures sign the same GOST 2012 hash of data, the first with an unrelated key
    // and the second with key, so only the second can verify.
    const Bytes hash = nvs::v1fixture::Hash(LUMO_GOST_2012, data);
    const Bytes first = other.signer().sign(hash), second = key.signer().sign(hash);
    List sigs = MakeList();
    // Each raw signature is 64 bytes; the instance converts the pair to its text form, which is
    // appended to the data to make one signed object.
    LUMO_ParList_AddObjectHash(sigs.get(), 1, first.data(), 64);
    LUMO_ParList_AddObjectHash(sigs.get(), 2, second.data(), 64);
    void* text = nullptr;
    std::uint32_t text_size = 0;
    ASSERT_EQ(LUMO_ConvertSignatureListFromRawToInternalFormat(instance.get(), sigs.get(), &text, &text_size),
              LUMO_ERR_OK);
    Bytes signed_data = lumo_test::Concat({data, lumo_test::Take(text, text_size)});

    struct Case
    {
        const char* what;
        std::vector<Bytes> keys;
        std::uint32_t result;
    } cases[] = {
        {"the key of the second signature", {nvs::v1fixture::KeyValue(LUMO_GOST_2012, key)}, LUMO_ERR_OK},
        {"an unrelated key first, then the right one",
         {nvs::v1fixture::KeyValue(LUMO_GOST_2012, Key::generate(4)), nvs::v1fixture::KeyValue(LUMO_GOST_2012, key)},
         LUMO_ERR_OK},
        {"only an empty key", {Bytes()}, LUMO_ERR_INVALID_SIGN},
        {"no key", {}, LUMO_ERR_INVALID_SIGN},
        {"a 512-bit key for a curve-4 signature",
         {nvs::v1fixture::KeyValue(LUMO_GOST_2012, Key::generate(100))},
         LUMO_ERR_INVALID_SIGN},
    };
    // Each case builds a fresh list and keys tree, so one case's keys cannot leak into the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        List list = MakeList();
        HLUMOLISTOBJ o =
            LUMO_ParList_AddBufferedObject(list.get(), 1, signed_data.data(), Size32(signed_data), nullptr, nullptr);
        Tree keys = KeysTree(c.keys);
        EXPECT_EQ(Name(LUMO_CheckObject(instance.get(), LUMO_NODE(o), keys.get())), Name(c.result));
        // The instance's transient status is gone again.
        EXPECT_EQ(DATA_Find_Prop(LUMO_NODE(instance.get()), nullptr, LUMO_PID_RESULT), nullptr);
    }
}

TEST(LumoCheckObject, KindsThatCannotBeChecked)
{
    // A GOST 2001 instance and a keys tree holding one 64-byte dummy value suffice, since none of
    // these objects can pass whatever the key.
    Instance instance = MakeInstance(LUMO_GOST_2001);
    Tree keys = KeysTree({Bytes(64, 1)});
    List list = MakeList();
    Bytes plain = lumo_test::Pattern(200, 4);
    HLUMOLISTOBJ buffered =
        LUMO_ParList_AddBufferedObject(list.get(), 1, plain.data(), Size32(plain), nullptr, nullptr);
    HLUMOLISTOBJ hash = LUMO_ParList_AddObjectHash(list.get(), 2, plain.data(), 32);
    HLUMOLISTOBJ reg_file = LUMO_ParList_PrepareBufferedObject(list.get(), LUMO_OBJ_REG_FILE, 3, plain.data(),
                                                               Size32(plain), nullptr, nullptr);
    // A plain buffer without a signature gives SIGN_NOT_FOUND, a hash object INVALID_SIGN, and a
    // REG_FILE object prepared from a buffer CANNOT_OPEN_FILE.
    EXPECT_EQ(Name(LUMO_CheckObject(instance.get(), LUMO_NODE(buffered), keys.get())), "LUMO_ERR_SIGN_NOT_FOUND");
    EXPECT_EQ(Name(LUMO_CheckObject(instance.get(), LUMO_NODE(hash), keys.get())), "LUMO_ERR_INVALID_SIGN");
    EXPECT_EQ(Name(LUMO_CheckObject(instance.get(), LUMO_NODE(reg_file), keys.get())), "LUMO_ERR_CANNOT_OPEN_FILE");
}

// A PE image of |size| bytes whose header names a certificate table at
// |cert_offset| of |cert_size| bytes (PE32, or PE32+ when |plus|).
Bytes PeImage(std::size_t size, bool plus, std::uint32_t cert_offset, std::uint32_t cert_size)
{
    // Bytes the header code does not write keep the pattern filling, so the rest of the image is
    // arbitrary.
    Bytes image = lumo_test::Pattern(size, 7);
    // Writes 16 bits little-endian at the given offset; put32 writes two such halves, low half
    // first.
    auto put16 = [&](std::size_t at, std::uint32_t v)
    {
        image[at] = static_cast<std::uint8_t>(v);
        image[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v)
    {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    // The NT header starts at 0x80 and the optional header 24 bytes later, after the 4-byte PE
    // signature and the 20-byte file header.
    const std::size_t pe = 0x80, optional = pe + 24;
    image[0] = 'M';
    image[1] = 'Z';
    // Offset 0x3C holds e_lfanew, the position of the NT header.
    put32(0x3C, pe);
    std::memcpy(&image[pe], "PE\0\0", 4);
    put16(pe + 4 + 16, plus ? 0xF0 : 0xE0);  // size of the optional header
    // 0x10B marks PE32 and 0x20B PE32+ in the optional header's magic field.
    put16(optional, plus ? 0x20B : 0x10B);
    put32(optional + (plus ? 108 : 92), 16);  // number of directories
    // Data directories start 96 or 112 bytes into the optional header; the certificate table is
    // directory 4 and each directory is 8 bytes, so its offset and size pair sits 32 bytes further
    // on.
    const std::size_t entry = optional + (plus ? 112 : 96) + 4 * 8;
    put32(entry, cert_offset);
    put32(entry + 4, cert_size);
    return image;
}

// A signature vouches only for the bytes before it: an object whose data
// goes on after its signature is not valid by that signature, unless what
// follows is exactly the certificate table its PE header names.  Registries
// are parsed only up to their signature and are not affected.
TEST(LumoCheckObject, DataAfterTheSignatureIsNotCovered)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const Key key = Key::generate(4);
    Tree keys = KeysTree({nvs::v1fixture::KeyValue(LUMO_GOST_2012, key)});
    const std::uint32_t kSign = 98;  // one curve-4 signature as text
    const Bytes cert = lumo_test::Pattern(40, 3);
    auto sign = [&](const Bytes& data) { return nvs::v1fixture::Sign(LUMO_GOST_2012, data, key); };
    const Bytes plain = sign(lumo_test::Pattern(300, 1));
    // Signing a 0x200-byte image appends 98 bytes, so 0x200 + 98 = 610 is where the certificate
    // table must start to be accepted.
    const std::uint32_t pe_end = 0x200 + kSign;
    Bytes not_pe = PeImage(0x200, false, pe_end, Size32(cert));
    // Replacing the first byte removes the MZ mark while the header still names cert correctly.
    not_pe[0] = 'X';
    // A signed "MZ" object whose e_lfanew points just past its signature, and
    // appended behind it a fake NT header naming everything appended (itself
    // and the data after it) as the certificate table.
    Bytes lure = PeImage(0x200, false, 0, 0);
    // e_lfanew is rewritten byte by byte to 610, so the header it points at lies in the unsigned
    // tail.
    for (int i = 0; i < 4; ++i)
        lure[0x3C + i] = static_cast<std::uint8_t>(pe_end >> (8 * i));
    const Bytes appended_data = lumo_test::Pattern(64, 9);
    // The 0x100 bytes from 0x80 to 0x180 of fake_image are appended at 610 followed by 64 data
    // bytes, so the named table of 0x100 + 64 bytes at 610 covers exactly the appended tail.
    const Bytes fake_image = PeImage(0x180, false, pe_end, 0x100 + Size32(appended_data));
    const Bytes fake_header(fake_image.begin() + 0x80, fake_image.end());

    const struct
    {
        const char* what;
        Bytes object;
        std::uint32_t kind;
        std::uint32_t result;
    } kCases[] = {
        {"ends with its signature", plain, LUMO_OBJ_BUFFER, LUMO_ERR_OK},
        {"one byte after the signature", lumo_test::Concat({plain, {0x00}}), LUMO_OBJ_BUFFER, LUMO_ERR_INVALID_SIGN},
        {"a line after the signature", lumo_test::Concat({plain, lumo_test::Text("\r\n")}), LUMO_OBJ_BUFFER,
         LUMO_ERR_INVALID_SIGN},
        {"a registry with bytes after its signature", lumo_test::Concat({plain, {0x00}}), LUMO_OBJ_REG_BUFFER,
         LUMO_ERR_OK},
        // PE images followed by a certificate table.
        {"PE32, the certificate table follows",
         lumo_test::Concat({sign(PeImage(0x200, false, pe_end, Size32(cert))), cert}), LUMO_OBJ_BUFFER, LUMO_ERR_OK},
        {"PE32+, the certificate table follows",
         lumo_test::Concat({sign(PeImage(0x200, true, pe_end, Size32(cert))), cert}), LUMO_OBJ_BUFFER, LUMO_ERR_OK},
        {"PE32, a byte beyond the certificate table",
         lumo_test::Concat({sign(PeImage(0x200, false, pe_end, Size32(cert))), cert, {0x00}}), LUMO_OBJ_BUFFER,
         LUMO_ERR_INVALID_SIGN},
        {"PE32, the table named one byte later",
         lumo_test::Concat({sign(PeImage(0x200, false, pe_end + 1, Size32(cert) - 1)), cert}), LUMO_OBJ_BUFFER,
         LUMO_ERR_INVALID_SIGN},
        {"PE32, no certificate table named", lumo_test::Concat({sign(PeImage(0x200, false, 0, 0)), cert}),
         LUMO_OBJ_BUFFER, LUMO_ERR_INVALID_SIGN},
        {"not a PE image", lumo_test::Concat({sign(not_pe), cert}), LUMO_OBJ_BUFFER, LUMO_ERR_INVALID_SIGN},
        {"a PE header after the signature naming what follows",
         lumo_test::Concat({sign(lure), fake_header, appended_data}), LUMO_OBJ_BUFFER, LUMO_ERR_INVALID_SIGN},
    };
    for (const auto& c : kCases)
    {
        // Chunk 0 hands the whole object over as one buffer; chunk 7 streams it through a 64-byte
        // work buffer via the callback, 7 bytes a read, and both must give the same result.
        for (std::size_t chunk : {std::size_t{0}, std::size_t{7}})
        {
            SCOPED_TRACE(std::string(c.what) + (chunk == 0 ? ", whole buffer" : ", 7 bytes a read"));
            // Each pass works on its own copy of the case's bytes.
            Bytes object = c.object;
            lumo_test::StreamSource source;
            source.data = object;
            source.chunk = chunk;
            Bytes work(64);
            List list = MakeList();
            HLUMOLISTOBJ o =
                LUMO_ParList_PrepareBufferedObject(list.get(), c.kind, 1, chunk == 0 ? object.data() : work.data(),
                                                   chunk == 0 ? Size32(object) : Size32(work),
                                                   chunk == 0 ? nullptr : &lumo_test::StreamSource::Callback, &source);
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(Name(LUMO_CheckObject(instance.get(), LUMO_NODE(o), keys.get())), Name(c.result));
        }
    }
}

// Objects checked with keys of registries the caller vouches for.
TEST(LumoCheckObjectsWithKeyRegs, OperableKeysAndMasterKey)
{
    const Hierarchy h = MakeHierarchy(LUMO_GOST_2012);
    Instance instance = MakeInstance(LUMO_GOST_2012);
    Bytes by_operable = nvs::v1fixture::Sign(LUMO_GOST_2012, lumo_test::Pattern(100, 1), h.operable);
    Bytes by_master = nvs::v1fixture::Sign(LUMO_GOST_2012, lumo_test::Pattern(100, 2), h.master);
    // The operable registry is copied into a buffer that lives until the end of the test, since
    // the list points into it.
    Bytes operable = h.operableRegistry;

    List regs = MakeList();
    LUMO_ParList_AddBufferedReg(regs.get(), 1, operable.data(), Size32(operable), nullptr, nullptr);
    List objects = MakeList();
    LUMO_ParList_AddBufferedObject(objects.get(), 1, by_operable.data(), Size32(by_operable), nullptr, nullptr);
    // With kType the operable registry supplies the key that signed by_operable, type 0x999 finds
    // no key in it, and a null registry list with kType is a parameter error.
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingInsideSignAndKeyRegsList(instance.get(), objects.get(), kType, regs.get())),
              "LUMO_ERR_OK");
    // Keys for another object type: none found.
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingInsideSignAndKeyRegsList(instance.get(), objects.get(), 0x999, regs.get())),
              "LUMO_ERR_KEY_NOT_FOUND");
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingInsideSignAndKeyRegsList(instance.get(), objects.get(), kType, nullptr)),
              "LUMO_ERR_INVALID_PARAMETER");

    // For LUMO_REG_TYPE_NV_KEY a null registry list is accepted: the master key's signature passes
    // and the operable key's fails.
    List master_signed = MakeList();
    LUMO_ParList_AddBufferedObject(master_signed.get(), 1, by_master.data(), Size32(by_master), nullptr, nullptr);
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingInsideSignAndKeyRegsList(instance.get(), master_signed.get(),
                                                                  LUMO_REG_TYPE_NV_KEY, nullptr)),
              "LUMO_ERR_OK");
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingInsideSignAndKeyRegsList(instance.get(), objects.get(), LUMO_REG_TYPE_NV_KEY,
                                                                  nullptr)),
              "LUMO_ERR_INVALID_SIGN");
}

}  // namespace
}  // namespace chain_test
