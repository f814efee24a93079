// CMS structure parsers: content info, encapsulated content info, signed
// data and sets of it, signer infos, attribute sets, TSTInfo (visitor and
// flat record), hash containers (visitor and tree) and the embedded-signature
// content. Fixtures are built with the codec's builder; the bytes that the
// parsers accept or refuse by their exact form are hex literals.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "DerBuild.h"
#include "DerTestUtil.h"
#include "HexBytes.h"
#include "attributes_parser.h"
#include "hash_container_parser.h"
#include "hash_container_visitor.h"
#include "jvt_embedded_signature_encapsulated_content_parser.h"
#include "parsed_hash_container.h"
#include "parsed_timestamp_token_info.h"
#include "read_utils.h"
#include "signed_data_parser.h"
#include "signer_info_parser.h"
#include "timestamp_token_info_parser.h"
#include "well_known_oids.h"

using namespace dertest;
using nvs_test::hexBytes;

namespace
{

const char* const kGost256 = "1.2.643.7.1.1.2.2";
const char* const kSignGost256 = "1.2.643.7.1.1.3.2";
const char* const kCatalogType = "1.3.6.1.4.1.32473.1800.3.2";

// Hex text of an owned byte vector, in the same form ToHex gives for a CBS view. This lets
// expected strings built from fixtures be compared directly with the lines the recording callbacks
// produce.
std::string Hx(const Bytes& bytes)
{
    return ToHex(bytes);
}

// Renders an algorithm identifier as the hex of its OID contents, adding " / " and the parameter
// bytes only when a parameters element was present. For example, kSignatureAlgorithm, built with
// NULL parameters, ends in " / 05 00", while kDigestAlgorithm yields the OID hex alone.
std::string Alg(const AsndAlgorithmIdentifier* algorithm)
{
    std::string text = ToHex(algorithm->algorithmOid);
    // An empty parameters view means the identifier carried no parameters element, and then the
    // expected strings carry no separator.
    if (CBS_len(&algorithm->algorithmParameters) != 0)
        text += " / " + ToHex(algorithm->algorithmParameters);
    return text;
}

// What a visitor saw, one line per callback; the callback numbered |stopAt|
// (from 1) returns |stopResult| to end the parse there.
struct Events
{
    // One line per callback, in the order the parser invoked them. Tables compare the whole
    // vector, so both the order and the count of callbacks matter.
    std::vector<std::string> seen;
    // Zero never matches in add, because seen holds at least one entry after the push. By default
    // every callback therefore returns asndErrOk and no parse is cut short.
    size_t stopAt = 0;
    AsndResult stopResult = asndErrOk;

    AsndResult add(const std::string& event)
    {
        seen.push_back(event);
        // The comparison runs after the push, so the stopping callback is itself recorded. With
        // stopAt 3, seen ends with exactly three entries.
        return seen.size() == stopAt ? stopResult : asndErrOk;
    }
};

// Pairs a visitor interface with the Events log it writes to. The parser only ever receives &base,
// and the callbacks get back to the log through EventsOf.
template <typename Interface> struct Recorder
{
    // base must stay the first member. EventsOf turns the interface pointer back into the Recorder
    // by a plain cast, which reaches the Recorder only because base sits at its start.
    Interface base;
    Events* events;
};

// Every recording lambda in the tables below calls this. They are captureless so that they convert
// to the vtables' function pointers, which leaves the visitor pointer as their only way to the
// per-run log.
template <typename Interface> Events& EventsOf(Interface* visitor)
{
    return *reinterpret_cast<Recorder<Interface>*>(visitor)->events;
}

// ---- Recording visitors ---------------------------------------------------

const AsndSignedDataVisitorVtbl kSignedDataRecorder = {
    [](AsndSignedDataVisitorInterface* v, uint64_t version)
    { return EventsOf(v).add("version " + std::to_string(version)); },
    [](AsndSignedDataVisitorInterface* v, const AsndAlgorithmIdentifier* a)
    { return EventsOf(v).add("digestAlgorithm " + Alg(a)); },
    [](AsndSignedDataVisitorInterface* v, CBS* e) { return EventsOf(v).add("encapsulated " + ToHex(*e)); },
    [](AsndSignedDataVisitorInterface* v, CBS* e) { return EventsOf(v).add("certificate " + ToHex(*e)); },
    [](AsndSignedDataVisitorInterface* v, CBS* e) { return EventsOf(v).add("crl " + ToHex(*e)); },
    [](AsndSignedDataVisitorInterface* v, CBS* e) { return EventsOf(v).add("signerInfo " + ToHex(*e)); },
};

// One callback, reporting each element of the SET as raw hex. The "two elements of any tag" row
// shows that the element's tag is not checked here.
const AsndSignedDataSetVisitorVtbl kSignedDataSetRecorder = {
    [](AsndSignedDataSetVisitorInterface* v, CBS* e) { return EventsOf(v).add("signedData " + ToHex(*e)); },
};

// Callbacks in vtable order: version, issuer with serial, key identifier, digest algorithm, signed
// attributes, signature algorithm, signature and unsigned attributes. Attribute sets arrive as
// whole [0] or [1] elements, tag included, not split into attributes.
const AsndSignerInfoVisitorVtbl kSignerInfoRecorder = {
    [](AsndSignerInfoVisitorInterface* v, uint64_t version)
    { return EventsOf(v).add("version " + std::to_string(version)); },
    [](AsndSignerInfoVisitorInterface* v, CBS* issuer, CBS* serial)
    { return EventsOf(v).add("issuer " + ToHex(*issuer) + " serial " + ToHex(*serial)); },
    [](AsndSignerInfoVisitorInterface* v, CBS* id) { return EventsOf(v).add("keyId " + ToHex(*id)); },
    [](AsndSignerInfoVisitorInterface* v, const AsndAlgorithmIdentifier* a)
    { return EventsOf(v).add("digestAlgorithm " + Alg(a)); },
    [](AsndSignerInfoVisitorInterface* v, CBS* e) { return EventsOf(v).add("signed " + ToHex(*e)); },
    [](AsndSignerInfoVisitorInterface* v, const AsndAlgorithmIdentifier* a)
    { return EventsOf(v).add("signatureAlgorithm " + Alg(a)); },
    [](AsndSignerInfoVisitorInterface* v, CBS* s) { return EventsOf(v).add("signature " + ToHex(*s)); },
    [](AsndSignerInfoVisitorInterface* v, CBS* e) { return EventsOf(v).add("unsigned " + ToHex(*e)); },
};

// One line per attribute, holding the hex of its OID contents and of its values element.
const AsndAttributesVisitorVtbl kAttributesRecorder = {
    [](AsndAttributesVisitorInterface* v, CBS* type, CBS* values)
    { return EventsOf(v).add("attribute " + ToHex(*type) + " = " + ToHex(*values)); },
};

// One callback per TSTInfo field. Absent optional fields produce no line, which is how the tables
// tell which fields were read.
const AsndTimestampTokenInfoVisitorVtbl kTstInfoRecorder = {
    [](AsndTimestampTokenInfoVisitorInterface* v, uint64_t version)
    { return EventsOf(v).add("version " + std::to_string(version)); },
    [](AsndTimestampTokenInfoVisitorInterface* v, CBS* p) { return EventsOf(v).add("policy " + ToHex(*p)); },
    [](AsndTimestampTokenInfoVisitorInterface* v, const AsndAlgorithmIdentifier* a, CBS* m)
    { return EventsOf(v).add("imprint " + Alg(a) + " : " + ToHex(*m)); },
    [](AsndTimestampTokenInfoVisitorInterface* v, CBS* s) { return EventsOf(v).add("serial " + ToHex(*s)); },
    [](AsndTimestampTokenInfoVisitorInterface* v, der_time_t t)
    { return EventsOf(v).add("genTime " + std::to_string(t)); },
    [](AsndTimestampTokenInfoVisitorInterface* v, const AsndAccuracy* a)
    {
        // Printed as seconds, millis, micros, with absent subfields showing as 0. For example,
        // SEQUENCE { 2, [0] 500, [1] 999 } gives "accuracy 2 500 999".
        return EventsOf(v).add("accuracy " + std::to_string(a->seconds) + " " + std::to_string(a->millis) + " " +
                               std::to_string(a->micros));
    },
    [](AsndTimestampTokenInfoVisitorInterface* v, int o) { return EventsOf(v).add("ordering " + std::to_string(o)); },
    [](AsndTimestampTokenInfoVisitorInterface* v, CBS* n) { return EventsOf(v).add("nonce " + ToHex(*n)); },
    [](AsndTimestampTokenInfoVisitorInterface* v, CBS* t) { return EventsOf(v).add("tsa " + ToHex(*t)); },
    [](AsndTimestampTokenInfoVisitorInterface* v, CBS* oid, int critical, CBS* value)
    { return EventsOf(v).add("extension " + ToHex(*oid) + (critical ? " critical " : " ") + ToHex(*value)); },
};

// An entry line per digest algorithm, then a digest line per item, each followed by one attribute
// line per attribute of that item. The flat log therefore shows the nesting by order alone.
const AsndHashContainerVisitorVtbl kHashContainerRecorder = {
    [](AsndHashContainerVisitorInterface* v, const AsndAlgorithmIdentifier* a)
    { return EventsOf(v).add("entry " + Alg(a)); },
    [](AsndHashContainerVisitorInterface* v, CBS* d) { return EventsOf(v).add("digest " + ToHex(*d)); },
    [](AsndHashContainerVisitorInterface* v, CBS* type, CBS* values)
    { return EventsOf(v).add("attribute " + ToHex(*type) + " = " + ToHex(*values)); },
};

// One row of a visitor table: an input, the result and what the visitor saw.
struct VisitCase
{
    std::string name;
    // The whole encoded element handed to the parser, outer tag and length included.
    Bytes input;
    AsndResult result;
    // Every callback expected to have fired before the parse returned, including those logged
    // before a failure stopped it.
    std::vector<std::string> events;
};

// Runs each row with a fresh log and a Recorder bound to the given vtable, then checks both the
// return code and the callback log. parse must accept a CBS view and the interface pointer, which
// is the shape shared by the Parse functions passed in below.
template <typename Interface, typename Vtbl, typename Parse>
void RunVisitTable(const std::vector<VisitCase>& cases, const Vtbl* vtbl, Parse parse)
{
    for (const VisitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new Events per row keeps one row's log and stop settings from leaking into the next.
        // stopAt stays 0, so no callback ends a table parse early.
        Events events;
        Recorder<Interface> recorder{{vtbl}, &events};
        // Both checks are EXPECT, so a row with a wrong result still reports its event log.
        EXPECT_EQ(parse(View(c.input), &recorder.base), c.result);
        EXPECT_EQ(events.seen, c.events);
    }
}

// Shared pieces of the fixtures.
const Bytes kDigestAlgorithm = AlgId(kGost256);
// Explicit NULL parameters, so that Alg prints the " / 05 00" form for signature algorithms.
const Bytes kSignatureAlgorithm = AlgId(kSignGost256, hexBytes("05 00"));
// Twenty bytes, which give the 14 length byte seen in the hex literals of IdentifierForms.
const Bytes kKeyId = Fill(20, 0x5a);
const Bytes kSignatureValue = Fill(64, 0xee);  // dummy: nothing is verified here
// A SEQUENCE of one SET holding one SEQUENCE of an OID and a tag-12 string of four ASCII bytes. It
// serves as the issuer name and, inside [0] [4], as the TSA name.
const Bytes kIssuer = Seq({Set({Seq({Oid("2.5.4.3"), Tlv(12, {Bytes{'r', 'o', 'o', 't'}})})})});
// Each attribute fixture has the shape SEQUENCE { OID, SET { value } }: one values element, which
// is the form the attribute readers accept.
const Bytes kContentTypeAttribute = Seq({Oid("1.2.840.113549.1.9.3"), Set({Oid(kCatalogType)})});
const Bytes kMessageDigestAttribute = Seq({Oid("1.2.840.113549.1.9.4"), Set({Octets(Fill(32, 0x11))})});
const Bytes kTimestampAttribute = Seq({Oid("1.3.6.1.4.1.311.3.3.1"), Set({Seq({Int(7)})})});

}  // namespace

// ---- ContentInfo ------------------------------------------------------------

TEST(CmsContentInfo, EveryContentTypeParses)
{
    // The "valid" row of the next test is accepted with the OID 1.2 (contents 2a), which is not in
    // this list. The content type is thus not checked against these values; the loop shows that
    // each one still comes back unchanged.
    const CBS* kTypes[] = {
        AsndOidCmsContentType_Data(),
        AsndOidCmsContentType_SignedData(),
        AsndOidCmsContentType_EnvelopedData(),
        AsndOidCmsContentType_DigestedData(),
        AsndOidCmsContentType_EncryptedData(),
        AsndOidCmsContentType_AuthenticatedData(),
        AsndOidCmsContentType_TimestampTokenInfo(),
    };
    // Arbitrary content. outContent is expected to be this whole element inside [0], with its own
    // tag and length.
    const Bytes content = Seq({Int(3), Set({})});
    std::vector<Bytes> types;
    for (const CBS* type : kTypes)
        types.emplace_back(CBS_data(type), CBS_data(type) + CBS_len(type));
    // Adds the embedded-signature content type, copied from its byte array by its size constant.
    types.emplace_back(JvtContentTypeEmbeddedSignature, JvtContentTypeEmbeddedSignature + JVT_ENTERPRISE_OID_SIZE);
    for (const Bytes& type : types)
    {
        SCOPED_TRACE(Hx(type));
        // Wraps the raw contents as an OID element. outType is expected to hold the contents only,
        // without the 06 tag and length.
        const Bytes input = Seq({Tlv(CBS_ASN1_OBJECT, {type}), Ctx(0, {content})});
        CBS outType;
        CBS outContent;
        // ASSERT, because on a refused type the output views would hold nothing worth comparing.
        ASSERT_EQ(AsndParseContentInfo(View(input), &outType, &outContent), asndErrOk);
        EXPECT_EQ(ToHex(outType), Hx(type));
        EXPECT_EQ(ToHex(outContent), Hx(content));
    }
}

// Each row starts both outputs on a one-byte view of ff. On success they hold 2a and 05 00; on any
// refusal both still read ff. The parser therefore writes its outputs only once the whole element
// has been checked, trailing bytes included.
TEST(CmsContentInfo, MalformedIsRefusedAndOutputsStay)
{
    struct
    {
        const char* name;
        const char* hex;
        AsndResult result;
    } kCases[] = {
        {"valid: OID and [0] { NULL }", "30 07 06 01 2a a0 02 05 00", asndErrOk},
        // The content is mandatory.
        {"no [0]", "30 03 06 01 2a", asndErrInvalidFormat},
        {"primitive [0]", "30 07 06 01 2a 80 02 05 00", asndErrInvalidFormat},
        {"[1] instead of [0]", "30 07 06 01 2a a1 02 05 00", asndErrInvalidFormat},
        // Nothing after, inside and outside.
        {"element after [0]", "30 09 06 01 2a a0 02 05 00 05 00", asndErrInvalidFormat},
        {"bytes after the SEQUENCE", "30 07 06 01 2a a0 02 05 00 00", asndErrInvalidFormat},
        // Wrong or broken outer elements.
        {"SET instead of SEQUENCE", "31 07 06 01 2a a0 02 05 00", asndErrInvalidFormat},
        {"OID missing", "30 04 a0 02 05 00", asndErrInvalidFormat},
        {"length past the end", "30 08 06 01 2a a0 02 05 00", asndErrInvalidFormat},
        {"non-minimal length", "30 81 07 06 01 2a a0 02 05 00", asndErrInvalidFormat},
        {"empty input", "", asndErrInvalidFormat},
    };
    // The marker must outlive the loop, because every output view set from it points into its
    // storage.
    const Bytes marker = hexBytes("ff");
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes input = hexBytes(c.hex);
        CBS type = View(marker);
        CBS content = View(marker);
        EXPECT_EQ(AsndParseContentInfo(View(input), &type, &content), c.result);
        // Every accepted row uses the same OID 1.2 and the same [0] { NULL }, so the expected
        // values are fixed.
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(ToHex(type), "2a");
            EXPECT_EQ(ToHex(content), "05 00");
        }
        else
        {
            EXPECT_EQ(ToHex(type), "ff");
            EXPECT_EQ(ToHex(content), "ff");
        }
    }
    // Ties the hex literals to the builder. OID 1.2 encodes as 06 01 2a, with 40·1+2 = 42 = 0x2a.
    // The [0] wrapper adds a0 02 around 05 00, for an outer length of 3+4 = 7.
    EXPECT_EQ(Hx(Seq({Oid("1.2"), Ctx(0, {hexBytes("05 00")})})), "30 07 06 01 2a a0 02 05 00");
}

// The [0] eContent is optional. When present, it must hold exactly one primitive OCTET STRING and
// the output is that string's contents (aa bb). When absent, the output is an empty view rather
// than an error, and an empty OCTET STRING gives the same empty view.
TEST(CmsEncapsulatedContentInfo, Table)
{
    struct
    {
        const char* name;
        const char* hex;
        AsndResult result;
        const char* content;
    } kCases[] = {
        {"without eContent: empty view", "30 03 06 01 2a", asndErrOk, ""},
        {"with eContent", "30 09 06 01 2a a0 04 04 02 aa bb", asndErrOk, "aa bb"},
        {"with an empty eContent", "30 07 06 01 2a a0 02 04 00", asndErrOk, ""},
        // [0] holds exactly one primitive OCTET STRING.
        {"one more element in [0]", "30 0b 06 01 2a a0 06 04 01 aa 04 01 bb", asndErrInvalidFormat, ""},
        {"constructed OCTET STRING", "30 0b 06 01 2a a0 06 24 04 04 02 aa bb", asndErrInvalidFormat, ""},
        {"empty [0]", "30 05 06 01 2a a0 00", asndErrInvalidFormat, ""},
        {"primitive [0]", "30 07 06 01 2a 80 02 aa bb", asndErrInvalidFormat, ""},
        {"element after [0]", "30 0b 06 01 2a a0 04 04 02 aa bb 05 00", asndErrInvalidFormat, ""},
        {"bytes after the SEQUENCE", "30 03 06 01 2a 00", asndErrInvalidFormat, ""},
        {"no OID", "30 00", asndErrInvalidFormat, ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes input = hexBytes(c.hex);
        CBS type;
        // Failure rows compare only the data pointer of content with before, so a refused parse
        // must leave the view where it was.
        CBS content = View(hexBytes("ff"));
        const uint8_t* const before = CBS_data(&content);
        // ASSERT, so that a row with the wrong code stops before its outputs are compared.
        ASSERT_EQ(AsndParseEncapsulatedContentInfo(View(input), &type, &content), c.result);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(ToHex(type), "2a");
            EXPECT_EQ(ToHex(content), c.content);
        }
        else
        {
            EXPECT_EQ(CBS_data(&content), before);
        }
    }
    // Builder check: OCTET STRING 04 02 aa bb inside a0 04, after 06 01 2a, gives contents of 3+6
    // = 9 bytes, hence 30 09.
    EXPECT_EQ(Hx(Seq({Oid("1.2"), Ctx(0, {Octets(hexBytes("aa bb"))})})), "30 09 06 01 2a a0 04 04 02 aa bb");
}

// ---- SignedData -------------------------------------------------------------

TEST(CmsSignedData, Table)
{
    // Content type plus a [0] holding an OCTET STRING whose contents are an empty SET.
    // OnEncapsulated reports this whole element.
    const Bytes eci = Seq({Oid(kCatalogType), Ctx(0, {Octets(Set({}))})});
    // Distinct one-INTEGER SEQUENCEs, so that each certificate, crl and signer line in the log can
    // be told apart. The signed-data parser passes these elements on without looking inside them.
    const Bytes cert1 = Seq({Int(1)});
    const Bytes cert2 = Seq({Int(2)});
    const Bytes crl = Seq({Int(3)});
    const Bytes signer1 = Seq({Int(4)});
    const Bytes signer2 = Seq({Int(5)});
    // One such line is logged per entry of the digestAlgorithms SET, so the two-algorithm row
    // expects it twice.
    const std::string alg = "digestAlgorithm " + Hx(OidContents(kGost256));
    // Callbacks fire as each field is read, so failing rows still log what came before. "crls
    // before certificates" logs the crl, then refuses the [0] after it. "bytes after the SEQUENCE"
    // and a negative version log nothing. "element after signerInfos" logs no signerInfo line:
    // signerInfos is found not to be last before any of its elements are handed out.
    const std::vector<VisitCase> cases = {
        {"certificates, crls, two signer infos",
         Seq({Int(1), Set({kDigestAlgorithm, kDigestAlgorithm}), eci, Ctx(0, {cert1, cert2}), Ctx(1, {crl}),
              Set({signer1, signer2})}),
         asndErrOk,
         {"version 1", alg, alg, "encapsulated " + Hx(eci), "certificate " + Hx(cert1), "certificate " + Hx(cert2),
          "crl " + Hx(crl), "signerInfo " + Hx(signer1), "signerInfo " + Hx(signer2)}},
        {"no certificates, no crls, empty digestAlgorithms",
         Seq({Int(3), Set({}), eci, Set({signer1})}),
         asndErrOk,
         {"version 3", "encapsulated " + Hx(eci), "signerInfo " + Hx(signer1)}},
        {"empty signerInfos, certificates of any tag",
         Seq({Int(1), Set({}), eci, Ctx(0, {Octets({}), cert1}), Set({})}),
         asndErrOk,
         {"version 1", "encapsulated " + Hx(eci), "certificate 04 00", "certificate " + Hx(cert1)}},
        {"empty certificates and crls",
         Seq({Int(1), Set({}), eci, Ctx(0, {}), Ctx(1, {}), Set({})}),
         asndErrOk,
         {"version 1", "encapsulated " + Hx(eci)}},
        // Each field in its place, nothing after.
        {"element after signerInfos",
         Seq({Int(1), Set({}), eci, Set({signer1}), hexBytes("05 00")}),
         asndErrInvalidFormat,
         {"version 1", "encapsulated " + Hx(eci)}},
        {"bytes after the SEQUENCE",
         Cat({Seq({Int(1), Set({}), eci, Set({})}), hexBytes("00")}),
         asndErrInvalidFormat,
         {}},
        {"no signerInfos",
         Seq({Int(1), Set({}), eci, Ctx(0, {cert1})}),
         asndErrInvalidFormat,
         {"version 1", "encapsulated " + Hx(eci), "certificate " + Hx(cert1)}},
        {"crls before certificates",
         Seq({Int(1), Set({}), eci, Ctx(1, {crl}), Ctx(0, {cert1}), Set({})}),
         asndErrInvalidFormat,
         {"version 1", "encapsulated " + Hx(eci), "crl " + Hx(crl)}},
        {"negative version", Seq({hexBytes("02 01 ff"), Set({}), eci, Set({})}), asndErrInvalidFormat, {}},
        {"digestAlgorithms not a SET", Seq({Int(1), Seq({}), eci, Set({})}), asndErrInvalidFormat, {"version 1"}},
        {"bad digest algorithm",
         Seq({Int(1), Set({Seq({Int(1)})}), eci, Set({})}),
         asndErrInvalidFormat,
         {"version 1"}},
        {"no encapContentInfo", Seq({Int(1), Set({})}), asndErrInvalidFormat, {"version 1"}},
        {"broken certificate element",
         Seq({Int(1), Set({}), eci, Ctx(0, {hexBytes("30 05 02 01")}), Set({})}),
         asndErrInvalidFormat,
         {"version 1", "encapsulated " + Hx(eci)}},
        {"primitive [0] certificates",
         Seq({Int(1), Set({}), eci, CtxPrim(0, cert1), Set({})}),
         asndErrInvalidFormat,
         {"version 1", "encapsulated " + Hx(eci)}},
        {"not a SEQUENCE", Set({Int(1), Set({}), eci, Set({})}), asndErrInvalidFormat, {}},
    };
    // AsndParseSignedData has the Parse shape RunVisitTable needs: an input view and an interface
    // pointer.
    RunVisitTable<AsndSignedDataVisitorInterface>(cases, &kSignedDataRecorder, AsndParseSignedData);
}

// Worked count: version is callback 1; the empty digestAlgorithms SET gives none; encapsulated is
// 2; the first certificate is 3. The third callback returns asndErrNotMatched, the parse returns
// that same code, and neither the second certificate nor the signer info is reported.
TEST(CmsSignedData, CallbackResultEndsTheParse)
{
    // This encapContentInfo has no [0] eContent, a form the encapsulated parser allows.
    const Bytes input = Seq({Int(1), Set({}), Seq({Oid(kCatalogType)}), Ctx(0, {Int(1), Int(2)}), Set({Int(3)})});
    Events events;
    events.stopAt = 3;  // the first certificate
    events.stopResult = asndErrNotMatched;
    Recorder<AsndSignedDataVisitorInterface> recorder{{&kSignedDataRecorder}, &events};
    EXPECT_EQ(AsndParseSignedData(View(input), &recorder.base), asndErrNotMatched);
    EXPECT_EQ(events.seen.size(), 3u);
}

TEST(CmsSignedData, NullCallbacksAreSkipped)
{
    // Only the sixth slot, OnSignerInfo, is set. Null entries are skipped while the parse still
    // walks and checks every field, so the result is asndErrOk.
    const AsndSignedDataVisitorVtbl onlySignerInfos = {nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, kSignedDataRecorder.OnSignerInfo};
    const Bytes input = Seq(
        {Int(1), Set({kDigestAlgorithm}), Seq({Oid(kCatalogType)}), Ctx(0, {Int(1)}), Ctx(1, {Int(2)}), Set({Int(3)})});
    Events events;
    Recorder<AsndSignedDataVisitorInterface> recorder{{&onlySignerInfos}, &events};
    EXPECT_EQ(AsndParseSignedData(View(input), &recorder.base), asndErrOk);
    // 02 01 03 is Int(3), the single signer-info element, passed through raw.
    EXPECT_EQ(events.seen, std::vector<std::string>{"signerInfo 02 01 03"});
}

TEST(CmsSignedData, SignerInfosInBothIdentifierFormsParseThrough)
{
    // The signer infos the signed data hands out parse as signer infos: one
    // identified by its A0-wrapped key identifier, one by issuer and serial.
    const Bytes byKeyId = Seq({Int(3), Ctx(0, {Octets(kKeyId)}), kDigestAlgorithm,
                               Ctx(0, {kContentTypeAttribute, kMessageDigestAttribute}), kSignatureAlgorithm,
                               Octets(kSignatureValue), Ctx(1, {kTimestampAttribute})});
    // Version 1 with issuer and serial. Int(0x1234) is reported as "serial 12 34", the INTEGER's
    // contents.
    const Bytes byIssuer =
        Seq({Int(1), Seq({kIssuer, Int(0x1234)}), kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)});
    // Any element serves as a certificate here; its contents are never examined.
    const Bytes certificate = Seq({Seq({Int(2), kIssuer}), kSignatureAlgorithm});
    const Bytes input = Seq({Int(1), Set({kDigestAlgorithm}), Seq({Oid(kCatalogType), Ctx(0, {Octets(Set({}))})}),
                             Ctx(0, {certificate}), Set({byKeyId, byIssuer})});
    // A copy, so that only OnSignerInfo is replaced and the other five callbacks still record.
    AsndSignedDataVisitorVtbl vtbl = kSignedDataRecorder;
    // Parses each handed-out element as a signer info into the same log, so both levels share one
    // Events. It returns the signer info's code, which the signed-data parse then passes on as its
    // own result.
    vtbl.OnSignerInfo = [](AsndSignedDataVisitorInterface* v, CBS* element)
    {
        // The inner Recorder lives only for this call. AsndParseSignerInfo receives a copy of the
        // element view.
        Recorder<AsndSignerInfoVisitorInterface> signer{{&kSignerInfoRecorder}, &EventsOf(v)};
        return AsndParseSignerInfo(*element, &signer.base);
    };
    Events events;
    Recorder<AsndSignedDataVisitorInterface> recorder{{&vtbl}, &events};
    ASSERT_EQ(AsndParseSignedData(View(input), &recorder.base), asndErrOk);
    const std::string digestAlg = "digestAlgorithm " + Hx(OidContents(kGost256));
    const std::string signatureAlg = "signatureAlgorithm " + Hx(OidContents(kSignGost256)) + " / 05 00";
    const std::string signature = "signature " + Hx(kSignatureValue);
    // The outer lines run up to the certificate; each signer info's lines then stand where its
    // signerInfo line would be. Only the first signer info carries unsigned attributes.
    const std::vector<std::string> expected = {
        "version 1", digestAlg, "encapsulated " + Hx(Seq({Oid(kCatalogType), Ctx(0, {Octets(Set({}))})})),
        "certificate " + Hx(certificate),
        // The signer infos.
        "version 3", "keyId " + Hx(kKeyId), digestAlg,
        "signed " + Hx(Ctx(0, {kContentTypeAttribute, kMessageDigestAttribute})), signatureAlg, signature,
        "unsigned " + Hx(Ctx(1, {kTimestampAttribute})), "version 1", "issuer " + Hx(kIssuer) + " serial 12 34",
        digestAlg, signatureAlg, signature};
    EXPECT_EQ(events.seen, expected);

    // With the key identifier in the primitive 80 form the whole parse fails
    // with the signer info's code.
    const Bytes primitive =
        Seq({Int(3), CtxPrim(0, kKeyId), kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)});
    // byIssuer parses first, then the 80-tagged key identifier is refused. That code ends the
    // whole signed-data parse.
    const Bytes refused = Seq({Int(1), Set({}), Seq({Oid(kCatalogType)}), Set({byIssuer, primitive})});
    Events again;
    Recorder<AsndSignedDataVisitorInterface> second{{&vtbl}, &again};
    // Only the code is checked; the log of this run is not compared.
    EXPECT_EQ(AsndParseSignedData(View(refused), &second.base), asndErrInvalidFormat);
}

// A SET of elements of any tag, each reported raw; an empty SET is accepted with no callbacks. A
// SEQUENCE, trailing bytes or a truncated element are refused, and none of those rows logs
// anything. In the truncated case, 30 03 claims three bytes but only two follow.
TEST(CmsSignedDataSet, Table)
{
    const Bytes first = Seq({Int(1)});
    const Bytes second = Octets(hexBytes("aa"));
    const std::vector<VisitCase> cases = {
        {"empty SET", Set({}), asndErrOk, {}},
        {"two elements of any tag",
         Set({first, second}),
         asndErrOk,
         {"signedData " + Hx(first), "signedData " + Hx(second)}},
        {"bytes after the SET", Cat({Set({first}), hexBytes("00")}), asndErrInvalidFormat, {}},
        {"SEQUENCE instead of SET", Seq({first}), asndErrInvalidFormat, {}},
        {"broken element", Set({hexBytes("30 03 02 01")}), asndErrInvalidFormat, {}},
    };
    RunVisitTable<AsndSignedDataSetVisitorInterface>(cases, &kSignedDataSetRecorder, AsndParseSignedDataSet);
}

// ---- SignerInfo -------------------------------------------------------------

TEST(CmsSignerInfo, IdentifierForms)
{
    // The subject key identifier is taken only wrapped as A0 16 04 14 <id>;
    // the implicitly tagged 80 14 <id> of RFC 5652 is refused.
    const Bytes wrappedKeyId = hexBytes("a0 16 04 14 5a5a5a5a5a 5a5a5a5a5a 5a5a5a5a5a 5a5a5a5a5a");
    // 80 14 is the implicit form: tag 80, then 0x14 = 20 key-identifier bytes directly.
    const Bytes primitiveKeyId = hexBytes("80 14 5a5a5a5a5a 5a5a5a5a5a 5a5a5a5a5a 5a5a5a5a5a");
    // Checks the builder against the literals: a0 16 wraps 22 bytes, the 2-byte OCTET STRING
    // header plus the 20-byte identifier.
    ASSERT_EQ(wrappedKeyId, Ctx(0, {Octets(kKeyId)}));
    ASSERT_EQ(primitiveKeyId, CtxPrim(0, kKeyId));
    // Exactly two elements; the rows below refuse one element and refuse three.
    const Bytes issuerAndSerial = Seq({kIssuer, Int(0x1234)});
    const Bytes signed_ = Ctx(0, {kContentTypeAttribute, kMessageDigestAttribute});
    const Bytes unsigned_ = Ctx(1, {kTimestampAttribute});
    const std::string digestAlg = "digestAlgorithm " + Hx(OidContents(kGost256));
    const std::string signatureAlg = "signatureAlgorithm " + Hx(OidContents(kSignGost256)) + " / 05 00";
    const std::string signature = "signature " + Hx(kSignatureValue);
    // Version is reported before the identifier is examined, so identifier failures log only the
    // version line. Later failures log every field up to the one refused. "version too large" is a
    // nine-byte INTEGER, 01 followed by eight zero bytes, which is 2^64, one past the uint64
    // range; it is refused before any callback.
    const std::vector<VisitCase> cases = {
        {"subject key identifier, A0-wrapped",
         Seq({Int(3), wrappedKeyId, kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)}),
         asndErrOk,
         {"version 3", "keyId " + Hx(kKeyId), digestAlg, signatureAlg, signature}},
        {"issuer and serial number",
         Seq({Int(1), issuerAndSerial, kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)}),
         asndErrOk,
         {"version 1", "issuer " + Hx(kIssuer) + " serial 12 34", digestAlg, signatureAlg, signature}},
        {"signed and unsigned attributes",
         Seq({Int(3), wrappedKeyId, kDigestAlgorithm, signed_, kSignatureAlgorithm, Octets(kSignatureValue),
              unsigned_}),
         asndErrOk,
         {"version 3", "keyId " + Hx(kKeyId), digestAlg, "signed " + Hx(signed_), signatureAlg, signature,
          "unsigned " + Hx(unsigned_)}},
        {"subject key identifier, primitive 80",
         Seq({Int(3), primitiveKeyId, kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)}),
         asndErrInvalidFormat,
         {"version 3"}},
        // The identifier's inner structure.
        {"A0 holding two OCTET STRINGs",
         Seq({Int(3), Ctx(0, {Octets(kKeyId), Octets(kKeyId)}), kDigestAlgorithm, kSignatureAlgorithm,
              Octets(kSignatureValue)}),
         asndErrInvalidFormat,
         {"version 3"}},
        {"A0 holding an INTEGER",
         Seq({Int(3), Ctx(0, {Int(5)}), kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)}),
         asndErrInvalidFormat,
         {"version 3"}},
        {"A1 as identifier",
         Seq({Int(3), Ctx(1, {Octets(kKeyId)}), kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)}),
         asndErrInvalidFormat,
         {"version 3"}},
        {"issuer and serial with one more element",
         Seq({Int(1), Seq({kIssuer, Int(1), Int(2)}), kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)}),
         asndErrInvalidFormat,
         {"version 1"}},
        {"issuer without serial",
         Seq({Int(1), Seq({kIssuer}), kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)}),
         asndErrInvalidFormat,
         {"version 1"}},
        // The other fields.
        {"no signature",
         Seq({Int(3), wrappedKeyId, kDigestAlgorithm, kSignatureAlgorithm}),
         asndErrInvalidFormat,
         {"version 3", "keyId " + Hx(kKeyId), digestAlg, signatureAlg}},
        {"signed attributes after the signature algorithm",
         Seq({Int(3), wrappedKeyId, kDigestAlgorithm, kSignatureAlgorithm, signed_, Octets(kSignatureValue)}),
         asndErrInvalidFormat,
         {"version 3", "keyId " + Hx(kKeyId), digestAlg, signatureAlg}},
        {"element after the unsigned attributes",
         Seq({Int(3), wrappedKeyId, kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue), unsigned_,
              hexBytes("05 00")}),
         asndErrInvalidFormat,
         {"version 3", "keyId " + Hx(kKeyId), digestAlg, signatureAlg, signature, "unsigned " + Hx(unsigned_)}},
        {"bytes after the SEQUENCE",
         Cat({Seq({Int(3), wrappedKeyId, kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)}),
              hexBytes("00")}),
         asndErrInvalidFormat,
         {}},
        {"version too large",
         Seq({hexBytes("02 09 01 00 00 00 00 00 00 00 00"), wrappedKeyId}),
         asndErrInvalidFormat,
         {}},
    };
    // Signer-info rows go through the shared table runner; each input is a whole SignerInfo
    // SEQUENCE.
    RunVisitTable<AsndSignerInfoVisitorInterface>(cases, &kSignerInfoRecorder, AsndParseSignerInfo);
}

// ---- Attribute sets ---------------------------------------------------------

TEST(CmsAttributes, Table)
{
    // AsndParseAttributes checks the outer tag against the one it is given. The "other tag than
    // asked" row offers [1] where [0] was asked for and is refused.
    const AsndTag signedTag = AsndConstructContextSpecificTag(0);
    // Expected lines carry the OID contents, and the values SET whole with its tag.
    const std::string contentType =
        "attribute " + Hx(OidContents("1.2.840.113549.1.9.3")) + " = " + Hx(Set({Oid(kCatalogType)}));
    const std::string messageDigest =
        "attribute " + Hx(OidContents("1.2.840.113549.1.9.4")) + " = " + Hx(Set({Octets(Fill(32, 0x11))}));
    // Each row is paired with the tag to ask for, because AsndParseAttributes takes a tag argument
    // that RunVisitTable does not pass.
    struct
    {
        VisitCase row;
        AsndTag tag;
    } kCases[] = {
        {{"signed attributes",
          Ctx(0, {kContentTypeAttribute, kMessageDigestAttribute}),
          asndErrOk,
          {contentType, messageDigest}},
         signedTag},
        {{"unsigned attributes under [1]",
          Ctx(1, {kTimestampAttribute}),
          asndErrOk,
          {"attribute " + Hx(OidContents("1.3.6.1.4.1.311.3.3.1")) + " = " + Hx(Set({Seq({Int(7)})}))}},
         AsndConstructContextSpecificTag(1)},
        {{"values of any tag", Ctx(0, {Seq({Oid("1.2"), Int(5)})}), asndErrOk, {"attribute 2a = 02 01 05"}}, signedTag},
        // The set itself.
        {{"empty set", Ctx(0, {}), asndErrInvalidFormat, {}}, signedTag},
        {{"primitive tag asked for", CtxPrim(0, kContentTypeAttribute), asndErrInvalidFormat, {}}, 0x80000000u},
        {{"other tag than asked", Ctx(1, {kContentTypeAttribute}), asndErrInvalidFormat, {}}, signedTag},
        {{"bytes after the set", Cat({Ctx(0, {kContentTypeAttribute}), hexBytes("00")}), asndErrInvalidFormat, {}},
         signedTag},
        // One attribute: SEQUENCE { OID, exactly one element }.
        {{"attribute without values",
          Ctx(0, {kContentTypeAttribute, Seq({Oid("1.2")})}),
          asndErrInvalidFormat,
          {contentType}},
         signedTag},
        {{"attribute with two values elements",
          Ctx(0, {Seq({Oid("1.2"), Set({}), Set({})})}),
          asndErrInvalidFormat,
          {}},
         signedTag},
        {{"attribute type not an OID", Ctx(0, {Seq({Int(1), Set({})})}), asndErrInvalidFormat, {}}, signedTag},
        {{"attribute not a SEQUENCE", Ctx(0, {Set({Oid("1.2"), Set({})})}), asndErrInvalidFormat, {}}, signedTag},
    };
    // The "primitive tag asked for" row passes 0x80000000u together with a primitive [0] input and
    // expects a refusal. "empty set" is refused too, unlike an empty hash container or empty
    // TSTInfo extensions. In "attribute without values", the first attribute is logged before the
    // second is refused, so attributes are reported one by one as read.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.row.name);
        Events events;
        Recorder<AsndAttributesVisitorInterface> recorder{{&kAttributesRecorder}, &events};
        // Called directly, because the tag argument has no place in the RunVisitTable signature.
        EXPECT_EQ(AsndParseAttributes(View(c.row.input), c.tag, &recorder.base), c.row.result);
        EXPECT_EQ(events.seen, c.row.events);
    }
}

// AsndReadAttribute reads one attribute from the front of parent. The first call succeeds; the
// second meets a SEQUENCE holding only an OID and fails.
TEST(CmsAttributes, ReadAttributeWritesOnlyOnSuccess)
{
    const Bytes input = Cat({kContentTypeAttribute, Seq({Oid("1.2")})});
    CBS parent = View(input);
    CBS type;
    CBS values;
    // On success parent has moved past the first attribute, which is why the second call meets the
    // OID-only SEQUENCE.
    ASSERT_EQ(AsndReadAttribute(&parent, &type, &values), asndErrOk);
    EXPECT_EQ(ToHex(type), Hx(OidContents("1.2.840.113549.1.9.3")));
    EXPECT_EQ(ToHex(values), Hx(Set({Oid(kCatalogType)})));
    // A copy of the view, kept to show that the failed read leaves type where it was.
    const CBS typeBefore = type;
    EXPECT_EQ(AsndReadAttribute(&parent, &type, &values), asndErrInvalidFormat);
    EXPECT_EQ(CBS_data(&type), CBS_data(&typeBefore));
}

// ---- TSTInfo ----------------------------------------------------------------

namespace
{

// Builds a GeneralizedTime in field order, year first and fraction last, and converts it with
// DER_ConvertToDerTime. genTime events print that converted number, so fixtures and expected lines
// come from one conversion.
der_time_t Time(uint16_t year, uint8_t month, uint8_t day, uint8_t hours, uint8_t minutes, uint8_t seconds,
                uint32_t fraction)
{
    const GeneralizedTime time = {year, month, day, hours, minutes, seconds, fraction};
    return DER_ConvertToDerTime(&time);
}

const char* const kPolicy = "1.2.643.100.113.1";
const der_time_t kGenTime = Time(2026, 12, 16, 11, 30, 5, 5000000);  // .5 s
// Thirty-two bytes of 0x33, reported after the ":" in the imprint line.
const Bytes kHashedMessage = Fill(32, 0x33);
// SEQUENCE { AlgorithmIdentifier without parameters, OCTET STRING }, so the imprint line carries
// no " / " part.
const Bytes kImprint = Seq({AlgId(kGost256), Octets(kHashedMessage)});
// [0] holding [4] holding kIssuer. The tsa callback reports this whole outer element.
const Bytes kTsaName = Ctx(0, {Ctx(4, {kIssuer})});

// TSTInfo { 1, policy, imprint, serial 0x0102, genTime, |optional...| }
Bytes TstInfo(std::initializer_list<Bytes> optional)
{
    // Cat joins the optional elements in the order given, so rows can place them out of order.
    // GenTime gets true here; the row named "genTime without fraction" passes false.
    return Seq({Int(1), Oid(kPolicy), kImprint, Int(0x0102), GenTime(kGenTime, true), Cat(optional)});
}

Bytes Extension(const char* oid, bool critical, const Bytes& value)
{
    // A non-critical extension leaves the BOOLEAN out; a critical one puts TRUE between the OID
    // and the OCTET STRING.
    return critical ? Seq({Oid(oid), Bool(true), Octets(value)}) : Seq({Oid(oid), Octets(value)});
}

// The five lines every accepted TSTInfo logs first, in field order: version, policy, imprint,
// serial, genTime.
std::vector<std::string> Mandatory()
{
    return {"version 1", "policy " + Hx(OidContents(kPolicy)),
            "imprint " + Hx(OidContents(kGost256)) + " : " + Hx(kHashedMessage), "serial 01 02",
            "genTime " + std::to_string(kGenTime)};
}

// Optional-field lines come after the mandatory ones, in the order the parser reports them.
std::vector<std::string> With(std::initializer_list<std::string> more)
{
    std::vector<std::string> events = Mandatory();
    events.insert(events.end(), more);
    return events;
}

}  // namespace

TEST(CmsTstInfo, Table)
{
    // Seconds as a plain INTEGER 2, millis and micros as primitive [0] and [1]. The builder check
    // closing the Accuracy test shows IntTagged with 0x80000000 and 0x80000001 giving tag bytes 80
    // and 81.
    const Bytes accuracy = Seq({Int(2), IntTagged(500, 0x80000000), IntTagged(999, 0x80000001)});
    const Bytes extension = Extension("1.2.3.4", false, hexBytes("05 00"));
    const Bytes critical = Extension("1.2.3.5", true, hexBytes("05 00"));
    const std::string extensionEvent = "extension " + Hx(OidContents("1.2.3.4")) + " 05 00";
    // Optional fields are read in the fixed order accuracy, ordering, nonce, tsa, extensions, each
    // logged as it is read. "nonce before ordering" logs the nonce, then the BOOLEAN left after it
    // is refused. "ordering 01" is refused because DER allows only 00 and ff for a BOOLEAN. "empty
    // extensions" is accepted with no line. The visitor reports a critical extension rather than
    // refusing it.
    const std::vector<VisitCase> cases = {
        {"mandatory fields only", TstInfo({}), asndErrOk, Mandatory()},
        {"every optional field",
         TstInfo({accuracy, Bool(true), Int(0x77665544), kTsaName, Ctx(1, {extension, critical})}), asndErrOk,
         With({"accuracy 2 500 999", "ordering 1", "nonce 77 66 55 44", "tsa " + Hx(kTsaName), extensionEvent,
               "extension " + Hx(OidContents("1.2.3.5")) + " critical 05 00"})},
        {"ordering FALSE written out", TstInfo({Bool(false)}), asndErrOk, With({"ordering 0"})},
        {"nonce alone", TstInfo({Int(9)}), asndErrOk, With({"nonce 09"})},
        {"tsa alone", TstInfo({kTsaName}), asndErrOk, With({"tsa " + Hx(kTsaName)})},
        {"extensions alone", TstInfo({Ctx(1, {extension})}), asndErrOk, With({extensionEvent})},
        {"empty extensions", TstInfo({Ctx(1, {})}), asndErrOk, Mandatory()},
        {"genTime without fraction",
         Seq({Int(1), Oid(kPolicy), kImprint, Int(0x0102), GenTime(Time(2026, 1, 2, 3, 4, 5, 0), false)}),
         asndErrOk,
         {"version 1", "policy " + Hx(OidContents(kPolicy)),
          "imprint " + Hx(OidContents(kGost256)) + " : " + Hx(kHashedMessage), "serial 01 02",
          "genTime " + std::to_string(Time(2026, 1, 2, 3, 4, 5, 0))}},
        // Optional fields out of order or malformed.
        {"nonce before ordering", TstInfo({Int(9), Bool(true)}), asndErrInvalidFormat, With({"nonce 09"})},
        {"ordering 01", TstInfo({hexBytes("01 01 01")}), asndErrInvalidFormat, Mandatory()},
        {"primitive tsa", TstInfo({CtxPrim(0, kIssuer)}), asndErrInvalidFormat, Mandatory()},
        {"extension not a SEQUENCE", TstInfo({Ctx(1, {Set({Oid("1.2.3.4"), Octets({})})})}), asndErrInvalidFormat,
         Mandatory()},
        {"extension critical 01", TstInfo({Ctx(1, {Seq({Oid("1.2.3.4"), hexBytes("01 01 01"), Octets({})})})}),
         asndErrInvalidFormat, Mandatory()},
        {"primitive [1] extensions", TstInfo({CtxPrim(1, extension)}), asndErrInvalidFormat, Mandatory()},
        {"element after the extensions", TstInfo({Ctx(1, {extension}), hexBytes("05 00")}), asndErrInvalidFormat,
         With({extensionEvent})},
        {"bytes after the SEQUENCE", Cat({TstInfo({}), hexBytes("00")}), asndErrInvalidFormat, {}},
        // Mandatory fields.
        {"UTCTime genTime",
         Seq({Int(1), Oid(kPolicy), kImprint, Int(0x0102), hexBytes("17 0d 32 36 31 32 31 36 31 31 33 30 30 35 5a")}),
         asndErrInvalidFormat,
         {"version 1", "policy " + Hx(OidContents(kPolicy)),
          "imprint " + Hx(OidContents(kGost256)) + " : " + Hx(kHashedMessage), "serial 01 02"}},
        {"imprint with one more element",
         Seq({Int(1), Oid(kPolicy), Seq({AlgId(kGost256), Octets(kHashedMessage), Int(1)}), Int(1),
              GenTime(kGenTime, true)}),
         asndErrInvalidFormat,
         {"version 1", "policy " + Hx(OidContents(kPolicy))}},
        {"no serial",
         Seq({Int(1), Oid(kPolicy), kImprint, GenTime(kGenTime, true)}),
         asndErrInvalidFormat,
         {"version 1", "policy " + Hx(OidContents(kPolicy)),
          "imprint " + Hx(OidContents(kGost256)) + " : " + Hx(kHashedMessage)}},
    };
    // TSTInfo rows go through the shared table runner with the TSTInfo recorder.
    RunVisitTable<AsndTimestampTokenInfoVisitorInterface>(cases, &kTstInfoRecorder, AsndParseTimestampTokenInfo);
}

// Reads one Accuracy from parent. On success all three fields are set, with absent subfields as 0;
// on failure the struct keeps its 7, 7, 7 sentinel.
TEST(CmsTstInfo, Accuracy)
{
    struct
    {
        const char* name;
        const char* hex;
        AsndResult result;
        AsndAccuracy accuracy;
    } kCases[] = {
        {"no fields: all zero", "30 00", asndErrOk, {0, 0, 0}},
        {"micros 999", "30 04 81 02 03 e7", asndErrOk, {0, 0, 999}},
        {"millis 1", "30 03 80 01 01", asndErrOk, {0, 1, 0}},
        {"seconds 0", "30 03 02 01 00", asndErrOk, {0, 0, 0}},
        {"seconds 2^32 - 1", "30 07 02 05 00 ff ff ff ff", asndErrOk, {0xffffffffu, 0, 0}},
        {"all three", "30 0b 02 01 05 80 02 01 f4 81 02 03 e7", asndErrOk, {5, 500, 999}},
        // Out of range.
        {"millis 0", "30 03 80 01 00", asndErrInvalidFormat, {}},
        {"millis 1000", "30 04 80 02 03 e8", asndErrInvalidFormat, {}},
        {"micros 0", "30 03 81 01 00", asndErrInvalidFormat, {}},
        {"seconds 2^32", "30 07 02 05 01 00 00 00 00", asndErrInvalidFormat, {}},
        {"negative seconds", "30 03 02 01 ff", asndErrInvalidFormat, {}},
        // Form.
        {"micros before millis", "30 06 81 01 01 80 01 01", asndErrInvalidFormat, {}},
        {"constructed [0] millis", "30 05 a0 03 02 01 01", asndErrInvalidFormat, {}},
        {"non-minimal millis", "30 04 80 02 00 01", asndErrInvalidFormat, {}},
        {"element after micros", "30 05 81 01 01 05 00", asndErrInvalidFormat, {}},
        {"not a SEQUENCE", "31 00", asndErrInvalidFormat, {}},
    };
    // Range rows: millis is accepted at 1 and 999 and refused at 0 and 1000; micros is accepted at
    // 1 and 999 and refused at 0. Seconds runs 0 to 2^32−1; 00 ff ff ff ff needs its leading 00 to
    // stay positive, and 01 00 00 00 00 is one too many.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes input = hexBytes(c.hex);
        CBS parent = View(input);
        // Sentinel values that no accepted row produces, so an untouched struct is told apart from
        // a written one.
        AsndAccuracy accuracy = {7, 7, 7};
        // ASSERT, because a wrong code makes the field comparisons below meaningless.
        ASSERT_EQ(AsndReadAccuracy(&parent, &accuracy), c.result);
        // Failure rows expect the sentinel back; success rows expect the row's values.
        const AsndAccuracy expected = c.result == asndErrOk ? c.accuracy : AsndAccuracy{7, 7, 7};
        EXPECT_EQ(accuracy.seconds, expected.seconds);
        EXPECT_EQ(accuracy.millis, expected.millis);
        EXPECT_EQ(accuracy.micros, expected.micros);
    }
    // Builder check: 500 = 0x01f4 and 999 = 0x03e7 take two bytes each, after tag bytes 80 and 81.
    // The contents total 3+4+4 = 11 = 0x0b.
    EXPECT_EQ(Hx(Seq({Int(5), IntTagged(500, 0x80000000), IntTagged(999, 0x80000001)})),
              "30 0b 02 01 05 80 02 01 f4 81 02 03 e7");
}

// The flat record carries the same fields the TSTInfo visitor reports. Init must run before
// Prepare, and the second half shows that absent fields keep the values Init gave them.
TEST(CmsTstInfo, PreparedRecord)
{
    // Millis alone is 20, so seconds and micros must read back as 0.
    const Bytes accuracy = Seq({IntTagged(20, 0x80000000)});
    const Bytes extension = Extension("1.2.3.4", false, hexBytes("05 00"));
    const Bytes full = TstInfo({accuracy, Bool(true), Int(0x0a0b), kTsaName, Ctx(1, {extension})});
    AsndParsedTimestampTokenInfo info;
    AsndParsedTimestampTokenInfoInit(&info);
    ASSERT_EQ(AsndPrepareParsedTimestampTokenInfo(View(full), &info), asndErrOk);
    EXPECT_EQ(info.version, 1u);
    EXPECT_EQ(ToHex(info.policy), Hx(OidContents(kPolicy)));
    EXPECT_EQ(ToHex(info.hashAlgorithm.algorithmOid), Hx(OidContents(kGost256)));
    // The imprint algorithm has no parameters element, so its parameters view is empty.
    EXPECT_EQ(CBS_len(&info.hashAlgorithm.algorithmParameters), 0u);
    EXPECT_EQ(ToHex(info.hashedMessage), Hx(kHashedMessage));
    EXPECT_EQ(ToHex(info.serialNumber), "01 02");
    EXPECT_EQ(info.genTime, kGenTime);
    EXPECT_EQ(info.accuracy.seconds, 0u);
    EXPECT_EQ(info.accuracy.millis, 20u);
    EXPECT_EQ(info.accuracy.micros, 0u);
    EXPECT_EQ(info.ordering, 1);
    EXPECT_EQ(ToHex(info.nonce), "0a 0b");
    EXPECT_EQ(ToHex(info.tsa), Hx(kTsaName));

    // Without the optional fields they stay as Init left them.
    AsndParsedTimestampTokenInfoInit(&info);
    ASSERT_EQ(AsndPrepareParsedTimestampTokenInfo(View(TstInfo({})), &info), asndErrOk);
    // The fields are unsigned, so a zero sum means all three are 0.
    EXPECT_EQ(info.accuracy.seconds + info.accuracy.millis + info.accuracy.micros, 0u);
    EXPECT_EQ(info.ordering, 0);
    EXPECT_EQ(CBS_len(&info.nonce), 0u);
    EXPECT_EQ(CBS_len(&info.tsa), 0u);
    EXPECT_EQ(info.genTime, kGenTime);
}

// The flat record refuses any critical extension with asndErrNotSupported, even one that follows a
// non-critical extension. An explicit FALSE is accepted. The visitor table reports and accepts the
// same critical extension.
TEST(CmsTstInfo, CriticalExtensionIsNotSupported)
{
    struct
    {
        const char* name;
        Bytes input;
        AsndResult result;
    } kCases[] = {
        {"non-critical", TstInfo({Ctx(1, {Extension("1.2.3.4", false, {})})}), asndErrOk},
        {"critical FALSE written out", TstInfo({Ctx(1, {Seq({Oid("1.2.3.4"), Bool(false), Octets({})})})}), asndErrOk},
        {"critical", TstInfo({Ctx(1, {Extension("1.2.3.4", true, {})})}), asndErrNotSupported},
        {"critical after a non-critical one",
         TstInfo({Ctx(1, {Extension("1.2.3.4", false, {}), Extension("1.2.3.5", true, {})})}), asndErrNotSupported},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        AsndParsedTimestampTokenInfo info;
        AsndParsedTimestampTokenInfoInit(&info);
        // Each row gets a freshly initialised record.
        EXPECT_EQ(AsndPrepareParsedTimestampTokenInfo(View(c.input), &info), c.result);
    }
}

// ---- Hash containers --------------------------------------------------------

namespace
{

// Thirty-two bytes of one fill value, so each item's digest is told apart by its fill.
Bytes Digest(uint8_t fill)
{
    return Fill(32, fill);
}

// SEQUENCE { OCTET STRING digest, SET of attributes }. PlainItem below omits the SET altogether.
Bytes Item(uint8_t fill, std::initializer_list<Bytes> attributes)
{
    return Seq({Octets(Digest(fill)), Set(attributes)});
}

Bytes PlainItem(uint8_t fill)
{
    return Seq({Octets(Digest(fill))});
}

// Both have the attribute shape OID plus a one-value SET, so AsndReadAttribute can split them in
// AttributeEvent.
const Bytes kNameAttribute = Seq({Oid("1.3.6.1.4.1.32473.1800.4.1"), Set({Octets({'a', '.', 'e', 'x', 'e'})})});
const Bytes kSizeAttribute = Seq({Oid("1.3.6.1.4.1.32473.1800.4.2"), Set({Int(4096)})});

// Builds an expected attribute line by reading the fixture with AsndReadAttribute, so the
// expectation follows the parser's own split. A bad fixture yields "unreadable fixture" and shows
// up as a mismatch rather than an error.
std::string AttributeEvent(const Bytes& attribute)
{
    CBS parent = View(attribute);
    CBS type;
    CBS values;
    if (AsndReadAttribute(&parent, &type, &values) != asndErrOk)
        return "unreadable fixture";
    return "attribute " + ToHex(type) + " = " + ToHex(values);
}

}  // namespace

// The container is a SET of entries; each entry is SEQUENCE { AlgorithmIdentifier, SET of items }.
TEST(CmsHashContainer, Table)
{
    const std::string entry = "entry " + Hx(OidContents(kGost256));
    // Second algorithm, with NULL parameters, so its entry line ends in " / 05 00".
    const std::string entry512 = "entry " + Hx(OidContents("1.2.643.7.1.1.2.3")) + " / 05 00";
    // A digest is reported before the rest of its item is checked. Item failures after the digest
    // ("second OCTET STRING", "element after the attribute SET", "malformed attribute") therefore
    // still log it. "item without digest" and "item not a SEQUENCE" log only the entry. An entry
    // is logged before its items SET is looked for.
    const std::vector<VisitCase> cases = {
        {"no entries", Set({}), asndErrOk, {}},
        {"one entry without digests", Set({Seq({kDigestAlgorithm, Set({})})}), asndErrOk, {entry}},
        {"one digest",
         Set({Seq({kDigestAlgorithm, Set({PlainItem(1)})})}),
         asndErrOk,
         {entry, "digest " + Hx(Digest(1))}},
        {"digests with and without attributes, two entries",
         Set({Seq({kDigestAlgorithm, Set({Item(1, {kNameAttribute, kSizeAttribute}), PlainItem(2)})}),
              Seq({AlgId("1.2.643.7.1.1.2.3", hexBytes("05 00")), Set({Item(3, {kSizeAttribute})})})}),
         asndErrOk,
         {entry, "digest " + Hx(Digest(1)), AttributeEvent(kNameAttribute), AttributeEvent(kSizeAttribute),
          "digest " + Hx(Digest(2)), entry512, "digest " + Hx(Digest(3)), AttributeEvent(kSizeAttribute)}},
        {"empty attribute SET",
         Set({Seq({kDigestAlgorithm, Set({Item(4, {})})})}),
         asndErrOk,
         {entry, "digest " + Hx(Digest(4))}},
        // Items.
        {"second OCTET STRING after the digest",
         Set({Seq({kDigestAlgorithm, Set({Seq({Octets(Digest(1)), Octets(Digest(2))})})})}),
         asndErrInvalidFormat,
         {entry, "digest " + Hx(Digest(1))}},
        {"element after the attribute SET",
         Set({Seq({kDigestAlgorithm, Set({Seq({Octets(Digest(1)), Set({}), Set({})})})})}),
         asndErrInvalidFormat,
         {entry, "digest " + Hx(Digest(1))}},
        {"item without digest", Set({Seq({kDigestAlgorithm, Set({Seq({})})})}), asndErrInvalidFormat, {entry}},
        {"item not a SEQUENCE",
         Set({Seq({kDigestAlgorithm, Set({Octets(Digest(1))})})}),
         asndErrInvalidFormat,
         {entry}},
        {"malformed attribute",
         Set({Seq({kDigestAlgorithm, Set({Item(1, {Seq({Oid("1.2")})})})})}),
         asndErrInvalidFormat,
         {entry, "digest " + Hx(Digest(1))}},
        // Entries and the container.
        {"element after the items", Set({Seq({kDigestAlgorithm, Set({}), Set({})})}), asndErrInvalidFormat, {entry}},
        {"entry without items", Set({Seq({kDigestAlgorithm})}), asndErrInvalidFormat, {entry}},
        {"entry not a SEQUENCE", Set({Set({kDigestAlgorithm, Set({})})}), asndErrInvalidFormat, {}},
        {"SEQUENCE instead of SET", Seq({}), asndErrInvalidFormat, {}},
        {"bytes after the SET", Cat({Set({}), hexBytes("00")}), asndErrInvalidFormat, {}},
    };
    // Hash-container rows go through the shared table runner with the hash-container recorder.
    RunVisitTable<AsndHashContainerVisitorInterface>(cases, &kHashContainerRecorder, AsndParseHashContainer);
}

namespace
{

// A parsed tree released at the end of the test, on every path.
struct ScopedTree
{
    // The list owns the parsed tree; the destructor releases it on every exit path, including
    // failed ASSERTs.
    AsndParsedHashContainerList list;
    // Writes into list. Its capacity fields stay readable after the parse, which the growth test
    // relies on.
    AsndHashContainerVisitor visitor;
    ScopedTree() { AsndParsedHashContainerListInit(&list); }
    ~ScopedTree() { AsndParsedHashContainerListClean(&list); }
    ScopedTree(const ScopedTree&) = delete;
    ScopedTree& operator=(const ScopedTree&) = delete;

    // Binds the visitor to the list, then parses. Init refuses a list that already holds
    // containers (see VisitorRules), so a second call after a parse that added any returns
    // asndErrInvalidArgument.
    AsndResult parse(const Bytes& input)
    {
        const AsndResult bound = AsndHashContainerVisitorInit(&visitor, &list);
        // An Init failure is returned as is, and the parse does not run.
        return bound != asndErrOk ? bound : AsndParseHashContainer(View(input), &visitor.base);
    }
};

}  // namespace

// Three entries: one without items, one with a single item, and one with four items, the last of
// which has two attributes.
TEST(CmsHashContainerTree, NoneOneAndManyDigests)
{
    const Bytes input = Set({
        Seq({kDigestAlgorithm, Set({})}),
        Seq({kDigestAlgorithm, Set({Item(0x10, {kNameAttribute})})}),
        Seq({AlgId("1.2.643.7.1.1.2.3"),
             Set({PlainItem(0x20), PlainItem(0x21), PlainItem(0x22), Item(0x23, {kNameAttribute, kSizeAttribute})})}),
    });
    ScopedTree tree;
    ASSERT_EQ(tree.parse(input), asndErrOk);
    // One container per entry, in input order.
    ASSERT_EQ(tree.list.hashContainerItemsSize, 3u);
    AsndParsedHashContainer* const* containers = tree.list.hashContainerItems;

    EXPECT_EQ(ToHex(containers[0]->digestAlgorithm.algorithmOid), Hx(OidContents(kGost256)));
    // An entry whose items SET is empty still gives a container, with zero items.
    EXPECT_EQ(containers[0]->hashItemsSize, 0u);

    ASSERT_EQ(containers[1]->hashItemsSize, 1u);
    const AsndParsedHashItem* one = containers[1]->hashItems[0];
    EXPECT_EQ(ToHex(one->digest), Hx(Digest(0x10)));
    ASSERT_EQ(one->attributesSize, 1u);
    EXPECT_EQ("attribute " + ToHex(one->attributes[0]->attrType) + " = " + ToHex(one->attributes[0]->attrValues),
              AttributeEvent(kNameAttribute));

    EXPECT_EQ(ToHex(containers[2]->digestAlgorithm.algorithmOid), Hx(OidContents("1.2.643.7.1.1.2.3")));
    ASSERT_EQ(containers[2]->hashItemsSize, 4u);
    // Items keep input order, with fills 0x20 through 0x23.
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(ToHex(containers[2]->hashItems[i]->digest), Hx(Digest(static_cast<uint8_t>(0x20 + i))));
    const AsndParsedHashItem* last = containers[2]->hashItems[3];
    ASSERT_EQ(last->attributesSize, 2u);
    EXPECT_EQ(ToHex(last->attributes[1]->attrValues), Hx(Set({Int(4096)})));
    // The views point into the input, not into copies.
    EXPECT_GE(CBS_data(&last->digest), input.data());
    EXPECT_LT(CBS_data(&last->digest), input.data() + input.size());
}

// Capacity starts at 0 and each growth step adds old/16 + 8: 0→8→16→25
// (16+1+8)→34→44→54→65→77→89→102 (89+5+8). Thus 9 digests need 16, 17 need 25, and 100 stop at
// 102. Nine attributes go 0→8→16.
TEST(CmsHashContainerTree, ArraysGrowBySixteenthPlusEight)
{
    struct
    {
        size_t digests;
        size_t capacity;
    } kCases[] = {{0, 0}, {1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 25}, {100, 102}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.digests);
        Bytes items;
        for (size_t i = 0; i < c.digests; i++)
        {
            // The last digest carries nine attributes, in order.
            const Bytes item =
                i + 1 == c.digests
                    ? Seq({Octets(Digest(static_cast<uint8_t>(i))),
                           Set({Seq({Oid("1.2.1"), Int(1)}), Seq({Oid("1.2.2"), Int(2)}), Seq({Oid("1.2.3"), Int(3)}),
                                Seq({Oid("1.2.4"), Int(4)}), Seq({Oid("1.2.5"), Int(5)}), Seq({Oid("1.2.6"), Int(6)}),
                                Seq({Oid("1.2.7"), Int(7)}), Seq({Oid("1.2.8"), Int(8)}),
                                Seq({Oid("1.2.9"), Int(9)})})})
                    : PlainItem(static_cast<uint8_t>(i));
            items.insert(items.end(), item.begin(), item.end());
        }
        // Wraps the already concatenated item bytes as one SET. Set() takes a list of elements and
        // cannot take this buffer directly.
        const Bytes input = Set({Seq({kDigestAlgorithm, Tlv(CBS_ASN1_SET, {items})})});
        ScopedTree tree;
        ASSERT_EQ(tree.parse(input), asndErrOk);
        ASSERT_EQ(tree.list.hashContainerItemsSize, 1u);
        // A single container needs only the first growth, from 0 to 8.
        EXPECT_EQ(tree.visitor.hashContainerItemsCapacity, 8u);
        const AsndParsedHashContainer* container = tree.list.hashContainerItems[0];
        ASSERT_EQ(container->hashItemsSize, c.digests);
        // Capacity after the last item was added, checked against the table above.
        EXPECT_EQ(tree.visitor.hashItemsCapacity, c.capacity);
        for (size_t i = 0; i < c.digests; i++)
            EXPECT_EQ(ToHex(container->hashItems[i]->digest), Hx(Digest(static_cast<uint8_t>(i))));
        // With no digests there is no last item whose attributes could be checked.
        if (c.digests == 0)
            continue;
        const AsndParsedHashItem* last = container->hashItems[c.digests - 1];
        ASSERT_EQ(last->attributesSize, 9u);
        // Nine attributes need two growth steps, 0→8→16.
        EXPECT_EQ(tree.visitor.attributesCapacity, 16u);
        for (size_t i = 0; i < 9; i++)
            EXPECT_EQ(ToHex(last->attributes[i]->attrValues), Hx(Int(i + 1)));
    }
}

TEST(CmsHashContainerTree, PartialTreeAfterAFailureIsReleased)
{
    // Two digests are in the tree when the malformed third item stops the
    // parse; the caller still cleans the list (the sanitizer build checks
    // that nothing leaks).
    const Bytes input = Set({Seq({kDigestAlgorithm, Set({Item(1, {kNameAttribute}), PlainItem(2), Seq({Int(3)})})})});
    // The destructor releases the two-item partial tree after the failed parse.
    ScopedTree tree;
    EXPECT_EQ(tree.parse(input), asndErrInvalidFormat);
    // The container and its first two items stay in the list after the third item is refused.
    ASSERT_EQ(tree.list.hashContainerItemsSize, 1u);
    EXPECT_EQ(tree.list.hashContainerItems[0]->hashItemsSize, 2u);
}

TEST(CmsHashContainerTree, VisitorRules)
{
    // One container with no items, enough to make the list non-empty.
    const Bytes input = Set({Seq({kDigestAlgorithm, Set({})})});
    ScopedTree tree;
    // Bound to a list that is not empty: refused.
    ASSERT_EQ(tree.parse(input), asndErrOk);
    AsndHashContainerVisitor other;
    // Init refuses a list that already holds containers, even with a visitor other than the one
    // that filled it.
    EXPECT_EQ(AsndHashContainerVisitorInit(&other, &tree.list), asndErrInvalidArgument);
    EXPECT_EQ(AsndHashContainerVisitorInit(nullptr, &tree.list), asndErrInvalidArgument);
    EXPECT_EQ(AsndHashContainerVisitorInit(&other, nullptr), asndErrInvalidArgument);

    // Digests and attributes need a container and an item to go to.
    AsndParsedHashContainerList empty;
    // Stack list cleaned at the end of the test, not by ScopedTree.
    AsndParsedHashContainerListInit(&empty);
    AsndHashContainerVisitor visitor;
    ASSERT_EQ(AsndHashContainerVisitorInit(&visitor, &empty), asndErrOk);
    const Bytes digest = Digest(1);
    CBS view = View(digest);
    // No digest algorithm has been reported yet, so there is no container for a digest to go to.
    EXPECT_EQ(visitor.base.vtbl->OnDigest(&visitor.base, &view), asndErrInvalidFormat);
    // An attribute with no item to attach to is refused in the same way.
    EXPECT_EQ(visitor.base.vtbl->OnAttribute(&visitor.base, &view, &view), asndErrInvalidFormat);
    // An empty identifier is accepted as a container's algorithm.
    const AsndAlgorithmIdentifier algorithm = AsndAlgorithmIdentifierMakeEmpty();
    ASSERT_EQ(visitor.base.vtbl->OnDigestAlgorithm(&visitor.base, &algorithm), asndErrOk);
    // A container now exists but has no item, so an attribute is still refused.
    EXPECT_EQ(visitor.base.vtbl->OnAttribute(&visitor.base, &view, &view), asndErrInvalidFormat);
    // Null arguments.
    EXPECT_EQ(visitor.base.vtbl->OnDigestAlgorithm(&visitor.base, nullptr), asndErrInvalidArgument);
    // A null argument gives asndErrInvalidArgument, not the format error that a missing container
    // gives.
    EXPECT_EQ(visitor.base.vtbl->OnDigest(&visitor.base, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(visitor.base.vtbl->OnAttribute(&visitor.base, nullptr, &view), asndErrInvalidArgument);
    // A null visitor is refused too.
    EXPECT_EQ(visitor.base.vtbl->OnDigest(nullptr, &view), asndErrInvalidArgument);
    // Releases the container that the empty algorithm created above.
    AsndParsedHashContainerListClean(&empty);
    // Clean leaves the list in its initialised state: null array and size 0.
    EXPECT_EQ(empty.hashContainerItems, nullptr);
    EXPECT_EQ(empty.hashContainerItemsSize, 0u);
}

// ---- Embedded-signature content ---------------------------------------------

TEST(CmsEmbeddedSignatureContent, Table)
{
    // One attribute in a SET, handed back whole when it follows the digest.
    const Bytes attributes = Set({kNameAttribute});
    // SEQUENCE { algorithm, OCTET STRING digest, at most one more element }. The extra element may
    // carry any tag and is returned whole, while a second extra element is refused. In 31 05 00,
    // the SET claims five bytes where one is present.
    struct
    {
        const char* name;
        Bytes input;
        AsndResult result;
        std::string attributes;
    } kCases[] = {
        {"algorithm and digest: empty attributes", Seq({kDigestAlgorithm, Octets(Digest(7))}), asndErrOk, ""},
        {"attributes kept whole", Seq({kDigestAlgorithm, Octets(Digest(7)), attributes}), asndErrOk, Hx(attributes)},
        {"attributes of any tag", Seq({kDigestAlgorithm, Octets(Digest(7)), Int(1)}), asndErrOk, "02 01 01"},
        {"two elements after the digest", Seq({kDigestAlgorithm, Octets(Digest(7)), attributes, Int(1)}),
         asndErrInvalidFormat, ""},
        {"no digest", Seq({kDigestAlgorithm}), asndErrInvalidFormat, ""},
        {"digest not an OCTET STRING", Seq({kDigestAlgorithm, Int(7)}), asndErrInvalidFormat, ""},
        {"bytes after the SEQUENCE", Cat({Seq({kDigestAlgorithm, Octets(Digest(7))}), hexBytes("00")}),
         asndErrInvalidFormat, ""},
        {"broken attributes element", Seq({kDigestAlgorithm, Octets(Digest(7)), hexBytes("31 05 00")}),
         asndErrInvalidFormat, ""},
    };
    // Each row starts from empty outputs.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        AsndAlgorithmIdentifier algorithm = AsndAlgorithmIdentifierMakeEmpty();
        CBS digest = AsndMakeEmptyCbs();
        CBS attrs = AsndMakeEmptyCbs();
        // ASSERT, since the output checks depend on the code matching.
        ASSERT_EQ(AsndParseJvtEmbeddedSignatureEncapsulatedContent(View(c.input), &algorithm, &digest, &attrs),
                  c.result);
        // Failure rows check that all three outputs are still empty, their lengths summing to 0.
        if (c.result != asndErrOk)
        {
            EXPECT_EQ(CBS_len(&algorithm.algorithmOid) + CBS_len(&digest) + CBS_len(&attrs), 0u);
            continue;
        }
        // Accepted rows all use kGost256 with a digest filled with 7.
        EXPECT_EQ(ToHex(algorithm.algorithmOid), Hx(OidContents(kGost256)));
        EXPECT_EQ(ToHex(digest), Hx(Digest(7)));
        // Empty when no third element was present.
        EXPECT_EQ(ToHex(attrs), c.attributes);
    }
}

// ---- Null arguments ---------------------------------------------------------

TEST(CmsParsers, NullRequiredPointerIsInvalidArgument)
{
    // Valid inputs, so that only the null pointer can be the fault.
    const Bytes contentInfo = Seq({Oid("1.2"), Ctx(0, {hexBytes("05 00")})});
    // An encapContentInfo with no eContent, which the parser accepts.
    const Bytes eci = Seq({Oid("1.2")});
    // Empty digestAlgorithms and empty signerInfos, both accepted in the SignedData table.
    const Bytes signedData = Seq({Int(1), Set({}), eci, Set({})});
    const Bytes signerInfo =
        Seq({Int(3), Ctx(0, {Octets(kKeyId)}), kDigestAlgorithm, kSignatureAlgorithm, Octets(kSignatureValue)});
    const Bytes attributes = Ctx(0, {kContentTypeAttribute});
    const Bytes tstInfo = TstInfo({});
    const Bytes hashContainer = Set({});
    const Bytes embedded = Seq({kDigestAlgorithm, Octets(Digest(1))});
    const Bytes imprint = kImprint;
    // An empty Accuracy, which reads as all zeros.
    const Bytes accuracy = hexBytes("30 00");
    // Output-only targets; each call below is expected to return before using them.
    CBS cbs;
    AsndAlgorithmIdentifier algorithm;
    AsndAccuracy acc;
    CBS in;

    // Each required output pointer is passed as null in turn, with the other one valid.
    EXPECT_EQ(AsndParseContentInfo(View(contentInfo), nullptr, &cbs), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseContentInfo(View(contentInfo), &cbs, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseEncapsulatedContentInfo(View(eci), nullptr, &cbs), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseEncapsulatedContentInfo(View(eci), &cbs, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseSignedData(View(signedData), nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseSignedDataSet(View(Set({})), nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseSignerInfo(View(signerInfo), nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseAttributes(View(attributes), AsndConstructContextSpecificTag(0), nullptr),
              asndErrInvalidArgument);
    EXPECT_EQ(AsndParseTimestampTokenInfo(View(tstInfo), nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndPrepareParsedTimestampTokenInfo(View(tstInfo), nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseHashContainer(View(hashContainer), nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseJvtEmbeddedSignatureEncapsulatedContent(View(embedded), nullptr, &cbs, &cbs),
              asndErrInvalidArgument);
    EXPECT_EQ(AsndParseJvtEmbeddedSignatureEncapsulatedContent(View(embedded), &algorithm, nullptr, &cbs),
              asndErrInvalidArgument);
    EXPECT_EQ(AsndParseJvtEmbeddedSignatureEncapsulatedContent(View(embedded), &algorithm, &cbs, nullptr),
              asndErrInvalidArgument);
    in = View(attributes);
    // The readers take the parent view by pointer, so a null parent is refused like a null output.
    EXPECT_EQ(AsndReadAttribute(nullptr, &cbs, &cbs), asndErrInvalidArgument);
    EXPECT_EQ(AsndReadAttribute(&in, nullptr, &cbs), asndErrInvalidArgument);
    EXPECT_EQ(AsndReadAttribute(&in, &cbs, nullptr), asndErrInvalidArgument);
    in = View(imprint);
    EXPECT_EQ(AsndReadMessageImprint(nullptr, &algorithm, &cbs), asndErrInvalidArgument);
    EXPECT_EQ(AsndReadMessageImprint(&in, nullptr, &cbs), asndErrInvalidArgument);
    EXPECT_EQ(AsndReadMessageImprint(&in, &algorithm, nullptr), asndErrInvalidArgument);
    in = View(accuracy);
    EXPECT_EQ(AsndReadAccuracy(nullptr, &acc), asndErrInvalidArgument);
    EXPECT_EQ(AsndReadAccuracy(&in, nullptr), asndErrInvalidArgument);
    // A visitor without a table is as good as none.
    AsndSignedDataVisitorInterface noTable = {nullptr};
    EXPECT_EQ(AsndParseSignedData(View(signedData), &noTable), asndErrInvalidArgument);
    AsndHashContainerVisitorInterface noHashTable = {nullptr};
    EXPECT_EQ(AsndParseHashContainer(View(hashContainer), &noHashTable), asndErrInvalidArgument);
    // Init and Clean functions ignore a null node.
    AsndParsedTimestampTokenInfoInit(nullptr);
    // Init and Clean with null return without effect, so cleanup paths can call them on nodes that
    // were never allocated.
    AsndParsedHashContainerListInit(nullptr);
    AsndParsedHashContainerListClean(nullptr);
    AsndParsedHashContainerClean(nullptr);
    AsndParsedHashItemClean(nullptr);
    AsndParsedAttributeClean(nullptr);
}
