// make_der_cms_seeds <directory>: writes well-formed CMS samples (hash catalog
// and embedded-signature signed data, signer infos, attribute sets, TSTInfo,
// hash containers) built with the codec's builder, as the seed corpus of the
// fuzz target fuzz_der_cms. Each file starts with the target's selector byte
// (which parser the rest goes to), then the DER. Signature values are dummy
// bytes: nothing here is meant to verify.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "DerBuild.h"
#include "FileBytes.h"

using namespace dertest;

namespace
{

// Selectors of fuzz_der_cms.
enum Selector : uint8_t
{
    // These values must match the cases of the switch in fuzz_der_cms. For example,
    // kAccuracyAndImprint is 9, which reaches the case that reads an Accuracy and then an imprint.
    kContentInfo = 0,
    kSignedData = 1,
    kSignedDataSet = 2,
    kSignerInfo = 3,
    kAttributes = 4,
    kTstInfo = 5,
    kHashContainer = 6,
    kEmbeddedContent = 7,
    kEncapsulatedContentInfo = 8,
    kAccuracyAndImprint = 9,
};

// The content type given to ContentInfo, and the eContent type of the time-stamp token's signed
// data.
const char* const kSignedDataType = "1.2.840.113549.1.7.2";
const char* const kTstInfoType = "1.2.840.113549.1.9.16.1.4";
const char* const kCatalogType = "1.3.6.1.4.1.32473.1800.3.2";
const char* const kEmbeddedType = "1.3.6.1.4.1.32473.1800.3.3";
const char* const kGost256 = "1.2.643.7.1.1.2.2";
const char* const kSignGost256 = "1.2.643.7.1.1.3.2";

// A Name with one RDN that holds one commonName attribute, encoded as a UTF8String (universal tag
// 12).
Bytes Name(const char* commonName)
{
    const std::string cn = commonName;
    return Seq({Set({Seq({Oid("2.5.4.3"), Tlv(12, {Bytes(cn.begin(), cn.end())})})})});
}

// SEQUENCE { type OID, SET { value } }. The value is always a single element.
Bytes Attribute(const char* type, const Bytes& value)
{
    return Seq({Oid(type), Set({value})});
}

// A SET of two containers. The first has two digests of 32 bytes, only one of which carries an
// attribute. The second has NULL parameters and a single 64-byte digest with an empty attribute
// set.
Bytes HashContainer()
{
    const Bytes name = Attribute("1.3.6.1.4.1.32473.1800.4.1", Octets({'a', '.', 'e', 'x', 'e'}));
    return Set({
        Seq({AlgId(kGost256), Set({Seq({Octets(Fill(32, 0x11)), Set({name})}), Seq({Octets(Fill(32, 0x22))})})}),
        Seq({AlgId("1.2.643.7.1.1.2.3", Bytes{0x05, 0x00}), Set({Seq({Octets(Fill(64, 0x33)), Set({})})})}),
    });
}

// Algorithm, digest and attribute set, matching the three outputs that walkEmbeddedContent checks.
Bytes EmbeddedContent()
{
    return Seq({AlgId(kGost256), Octets(Fill(32, 0x44)), Set({Attribute("1.2.3.4", Int(1))})});
}

// Accuracy with seconds 1, millis 250 under [0] and micros 999 under [1]. The value 999 sits
// exactly at the upper bound the fuzz target checks.
Bytes Accuracy()
{
    return Seq({Int(1), IntTagged(250, CBS_ASN1_CONTEXT_SPECIFIC | 0), IntTagged(999, CBS_ASN1_CONTEXT_SPECIFIC | 1)});
}

Bytes Imprint()
{
    return Seq({AlgId(kGost256), Octets(Fill(32, 0x55))});
}

// The minimal form holds only the mandatory fields. The full form adds accuracy, ordering, nonce,
// a TSA name (a [4] name inside [0]) and [1] extensions. The second extension is marked critical,
// so the fuzz target's flat record must return NotSupported for the full seed.
Bytes TstInfo(bool full)
{
    GeneralizedTime time = {2026, 12, 16, 12, 0, 0, 1230000};
    const Bytes mandatory = Cat(
        {Int(1), Oid("1.2.643.100.113.1"), Imprint(), Int(0x0102030405), GenTime(DER_ConvertToDerTime(&time), true)});
    if (!full)
        return Tlv(CBS_ASN1_SEQUENCE, {mandatory});
    return Tlv(CBS_ASN1_SEQUENCE,
               {mandatory, Accuracy(), Bool(true), Int(0x7766), Ctx(0, {Ctx(4, {Name("tsa")})}),
                Ctx(1, {Seq({Oid("1.2.3.4"), Octets({0x05, 0x00})}), Seq({Oid("1.2.3.5"), Bool(true), Octets({})})})});
}

// A [0] attribute set with a content-type attribute and a 32-byte message-digest attribute.
Bytes SignedAttributes(const char* contentType)
{
    return Ctx(0, {Attribute("1.2.840.113549.1.9.3", Oid(contentType)),
                   Attribute("1.2.840.113549.1.9.4", Octets(Fill(32, 0x66)))});
}

// A version-3 signer info identified by a [0] key identifier, with the given unsigned attributes
// appended at the end.
Bytes SignerInfoWithKeyId(const Bytes& unsignedAttributes)
{
    return Seq({Int(3), Ctx(0, {Octets(Fill(20, 0x5a))}), AlgId(kGost256), SignedAttributes(kCatalogType),
                AlgId(kSignGost256), Octets(Fill(64, 0xee)), unsignedAttributes});
}

// A version-1 signer info identified by issuer and serial number, with no signed or unsigned
// attributes.
Bytes SignerInfoWithIssuer()
{
    return Seq(
        {Int(1), Seq({Name("root"), Int(0x1234)}), AlgId(kGost256), AlgId(kSignGost256), Octets(Fill(64, 0xdd))});
}

// Version, digest algorithms, then the encapsulated content with eContent as an OCTET STRING under
// [0]. Placeholder sequences go under [0] and [1], followed by a one-element SET of signer infos.
Bytes SignedData(const char* contentType, const Bytes& content, const Bytes& signerInfo)
{
    return Seq({Int(1), Set({AlgId(kGost256)}), Seq({Oid(contentType), Ctx(0, {Octets(content)})}),
                Ctx(0, {Seq({Int(1), Name("dummy certificate")})}), Ctx(1, {Seq({Int(2)})}), Set({signerInfo})});
}

// Wraps the given signed data under [0], tagged with the signed-data type.
Bytes ContentInfo(const Bytes& signedData)
{
    return Seq({Oid(kSignedDataType), Ctx(0, {signedData})});
}

// A time-stamp token as a counter-signature attribute of a signer info.
Bytes UnsignedTimestamp()
{
    // The token is itself a full content info, with signed data around a full TSTInfo.
    const Bytes token = ContentInfo(SignedData(kTstInfoType, TstInfo(true), SignerInfoWithIssuer()));
    // In the catalog seed, the walk reaches this token at depth 1, so selector 0 exercises the
    // recursion.
    return Ctx(1, {Attribute("1.3.6.1.4.1.311.3.3.1", token)});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_der_cms_seeds <directory>\n";
        return 2;
    }
    // Catalog signed data whose signer info carries the time-stamp token, giving two levels of
    // content info.
    const Bytes catalog = SignedData(kCatalogType, HashContainer(), SignerInfoWithKeyId(UnsignedTimestamp()));
    const Bytes embedded = SignedData(kEmbeddedType, EmbeddedContent(), SignerInfoWithIssuer());
    // Each sample is the selector byte followed by the DER for that parser.
    const std::vector<std::pair<std::string, Bytes>> samples = {
        {"valid-catalog-content-info", Cat({{kContentInfo}, ContentInfo(catalog)})},
        {"valid-embedded-content-info", Cat({{kContentInfo}, ContentInfo(embedded)})},
        {"valid-catalog-signed-data", Cat({{kSignedData}, catalog})},
        {"valid-signed-data-set", Cat({{kSignedDataSet}, Set({catalog, embedded})})},
        {"valid-signer-info-key-id", Cat({{kSignerInfo}, SignerInfoWithKeyId(UnsignedTimestamp())})},
        {"valid-signer-info-issuer", Cat({{kSignerInfo}, SignerInfoWithIssuer()})},
        {"valid-signed-attributes", Cat({{kAttributes}, SignedAttributes(kCatalogType)})},
        {"valid-tstinfo-full", Cat({{kTstInfo}, TstInfo(true)})},
        {"valid-tstinfo-minimal", Cat({{kTstInfo}, TstInfo(false)})},
        {"valid-hash-container", Cat({{kHashContainer}, HashContainer()})},
        {"valid-embedded-content", Cat({{kEmbeddedContent}, EmbeddedContent()})},
        {"valid-encapsulated-content-info",
         Cat({{kEncapsulatedContentInfo}, Seq({Oid(kCatalogType), Ctx(0, {Octets(HashContainer())})})})},
        {"valid-accuracy-imprint", Cat({{kAccuracyAndImprint}, Accuracy(), Imprint()})},
    };
    // Stops and returns 1 at the first failed write, so the remaining samples are not written.
    for (const auto& [name, bytes] : samples)
    {
        const std::string path = std::string(argv[1]) + "/" + name;
        if (!nvs_tool::writeFile(path, bytes))
        {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
