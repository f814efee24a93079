// Signed-data verification over arbitrary catalogs: both controllers run on
// every signed data that parses, with chains built to the root the input
// carries. Input: a 2-byte big-endian root length, the root certificate, the
// catalog (ContentInfo { signed-data, [0] SignedData }), then optionally a
// change: 3 bytes little-endian position and 1 byte mask.
//
// Oracle: when the catalog as given is trusted, the change is made inside
// the bytes its trust rests on (the content octets, the signed attributes of
// a lone signer info, the certificates of that signer's content chain), at
// the position taken modulo their length, the byte XORed with the mask (0
// counts as 0x80); the changed catalog must not be trusted by either
// controller. Seeds are kit-made catalogs written by make_trust_seeds.cc, some
// with a change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "nvs_fuzz.h"
#include "trust.h"

namespace
{

void noReference(const JvtRevocationChecker*)
{
}

JvtResult noCertificateRevocation(const JvtRevocationChecker*, const CBS*, const CBS*, der_time_t,
                                  JvtSignatureVerificationResultFlags*)
{
    return jvtOk;
}

JvtResult noSignatureRevocation(const JvtRevocationChecker*, const CBS*, const CBS*, JvtHashAlgorithmId, const CBS*,
                                JvtSignatureVerificationResultFlags*)
{
    return jvtOk;
}

const JvtRevocationCheckerVtbl kCheckerVtbl = {noReference, noReference, noCertificateRevocation,
                                               noSignatureRevocation};
const JvtRevocationChecker kChecker = {&kCheckerVtbl};

// A handler that accepts everything and asks for every signer.
template <typename... A> JvtResult ok(JvtSignatureVerificationResultHandler*, A...)
{
    return jvtOk;
}
template <typename... A> int yes(JvtSignatureVerificationResultHandler*, A...)
{
    return 1;
}
template <typename... A> int no(JvtSignatureVerificationResultHandler*, A...)
{
    return 0;
}
template <typename... A> void nothing(JvtSignatureVerificationResultHandler*, A...)
{
}

// The handler remembers the certificates of every content chain it is
// shown, for the oracle.
struct Handler
{
    JvtSignatureVerificationResultHandler base;
    std::vector<const AsndParsedCertificate*> contentChains;
};

void Remember(JvtSignatureVerificationResultHandler* handler, const JvtList* chain)
{
    auto* self = reinterpret_cast<Handler*>(handler);
    for (JvtListIterator it = JvtListGetBegin(chain); it != JvtListGetEnd(chain); it = JvtListIteratorGetNext(it))
        self->contentChains.push_back(static_cast<const AsndParsedCertificate*>(JvtListIteratorGetItem(it)));
}

JvtResult OnContentChain(JvtSignatureVerificationResultHandler* handler, const JvtList* chain)
{
    Remember(handler, chain);
    return jvtOk;
}

JvtResult OnValidatedContentChain(JvtSignatureVerificationResultHandler* handler, const JvtList* chain,
                                  JvtSignatureVerificationResultFlags)
{
    Remember(handler, chain);
    return jvtOk;
}

const JvtSignatureVerificationResultHandlerVtbl kHandlerVtbl = {
    ok<const JvtParsedCertificate*, size_t, const void*>,
    ok<const JvtTrustAnchor*, size_t>,
    ok<file_size_t, file_size_t, file_size_t, JvtHashAlgorithmId, size_t, const uint8_t*, const uint8_t*,
       const uint8_t*, size_t>,
    ok<const JvtHashCatalogVerificationResult*, JvtSignatureVerificationResultFlags>,
    ok<const JvtParsedSignerInfo*>,
    ok<const AsndParsedCertificate*, const AsndParsedCertificate*>,
    OnContentChain,
    ok<const JvtList*>,
    ok<const JvtList*>,
    ok<const JvtList*>,
    OnValidatedContentChain,
    ok<const JvtList*, JvtSignatureVerificationResultFlags>,
    ok<const JvtParsedSignerInfo*, der_time_t, JvtSignatureVerificationResultFlags, JvtSignatureVerificationResultFlags,
       JvtSignatureVerificationResultFlags>,
    yes<>,
    ok<const JvtParsedSignedData*>,
    ok<const JvtParsedSignedData*, JvtSignatureVerificationResultFlags>,
    yes<>,
    ok<JvtSignatureVerificationResultFlags>,
    ok<int>,
    nothing<>,
    ok<const JvtRevocationDb*>,
    ok<JvtFileFormat>,
    nothing<const char*, const uint8_t*, size_t, size_t, JvtResult>,
    ok<size_t, const uint8_t*, size_t>,
    ok<const uint8_t*, size_t, JvtHashAlgorithmId, size_t, const uint8_t*, const uint8_t*>,
    ok<const JvtHashContainer*>,
    no<JvtSignatureVerificationResultFlags>,
};

// Whether the advanced controller trusts the signed data.
bool runAdvanced(const JvtVerifier* verifier, const JvtParsedSignedData* signedData, Handler* handler,
                 JvtSignatureChecks* checks)
{
    JvtAdvancedVerificationController* controller = nullptr;
    if (JvtAdvancedVerificationController_Create(jvtGost3411_2012_256, jvtCertificateChainUsageCodeSigning, verifier,
                                                 &handler->base, &controller) != jvtOk)
        return false;
    JvtVerificationControllerInterface* base = JvtAdvancedVerificationController_CastToBasePtr(controller);
    if (base->vtbl->OnSignedDataVerificationBegin(base, signedData) >= 0 &&
        VerifySignedData_Ex(base, signedData, checks) >= 0)
        base->vtbl->OnSignedDataVerificationEnd(base, signedData, 0);
    // What the catalog loader copies out: the views must still be readable.
    for (JvtListIterator it = JvtListGetBegin(controller->signedDataResults);
         it != JvtListGetEnd(controller->signedDataResults); it = JvtListIteratorGetNext(it))
    {
        const auto* r = static_cast<const JvtAdvancedVerificationControllerResult*>(JvtListIteratorGetItem(it));
        volatile size_t sink = CBS_len(r->leafCertificate.rootCertificateSerialNumber) +
                               CBS_len(r->leafCertificate.leafCertificateSerialNumber);
        for (size_t i = 0; i < r->leafCertificate.leafCertificatePurposesSize; ++i)
            sink = sink + CBS_len(&r->leafCertificate.leafCertificatePurposes[i]);
        (void)sink;
    }
    const bool trusted = JvtListGetSize(controller->signedDataResults) != 0;
    JvtAdvancedVerificationController_Destroy(controller);
    return trusted;
}

// Whether the default controller trusts the signed data.
bool runDefault(const JvtVerifier* verifier, const JvtParsedSignedData* signedData, Handler* handler,
                JvtSignatureChecks* checks)
{
    static const uint8_t kDigest[32] = {0};
    static const uint8_t kPurpose[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xFD, 0x59, 0x8E, 0x08, 0x05};
    CBS digest = AsndMakeCbs(kDigest, sizeof(kDigest));
    CBS purpose = AsndMakeCbs(kPurpose, sizeof(kPurpose));
    JvtDefaultVerificationController* controller = nullptr;
    if (JvtDefaultVerificationController_Create(jvtGost3411_2012_256, jvtCertificateChainUsageCodeSigning,
                                                jvtGost3411_2012_256, &digest, &purpose, verifier, &handler->base,
                                                &controller) != jvtOk)
        return false;
    JvtVerificationControllerInterface* base = JvtDefaultVerificationController_CastToBasePtr(controller);
    if (base->vtbl->OnSignedDataVerificationBegin(base, signedData) >= 0 &&
        VerifySignedData_Ex(base, signedData, checks) >= 0)
        base->vtbl->OnSignedDataVerificationEnd(base, signedData, 0);
    const bool trusted = (JvtDefaultVerificationController_GetFlags(controller) & jvtSignatureVerificationTrusted) != 0;
    JvtDefaultVerificationController_Destroy(controller);
    return trusted;
}

// Byte ranges of the catalog, as offsets from its start.
using Ranges = std::vector<std::pair<size_t, size_t>>;

void AddRange(Ranges* ranges, const uint8_t* base, size_t size, const CBS& view)
{
    const uint8_t* at = CBS_data(&view);
    // Only views into the catalog: a chain ends in the verifier's own root.
    if (CBS_len(&view) != 0 && at >= base && at + CBS_len(&view) <= base + size)
        ranges->emplace_back(static_cast<size_t>(at - base), CBS_len(&view));
}

// The bytes a trusted verdict on |signedData| rests on: the content octets;
// with a lone signer info also its signed attributes and the signed part
// and signature of each certificate of its content chain. With several
// signer infos another one may carry the trust alone.
Ranges SignedRanges(const uint8_t* base, size_t size, const JvtParsedSignedData* signedData, const Handler& handler)
{
    Ranges ranges;
    CBS type, content;
    if (AsndParseEncapsulatedContentInfo(signedData->encapContentInfo, &type, &content) == asndErrOk)
        AddRange(&ranges, base, size, content);
    if (JvtListGetSize(signedData->signerInfos) != 1)
        return ranges;
    const auto* signer =
        static_cast<const JvtParsedSignerInfo*>(JvtListIteratorGetItem(JvtListGetBegin(signedData->signerInfos)));
    AddRange(&ranges, base, size, signer->signedAttrs);
    // A chain is shown when built and again when validated.
    std::vector<const AsndParsedCertificate*> seen;
    for (const AsndParsedCertificate* certificate : handler.contentChains)
    {
        if (std::find(seen.begin(), seen.end(), certificate) != seen.end())
            continue;
        seen.push_back(certificate);
        AddRange(&ranges, base, size, certificate->tbsCertificateBody);
        AddRange(&ranges, base, size, certificate->signatureValue);
    }
    return ranges;
}

// Verifies |catalog| with both controllers; true when either trusts it.
// |ranges|, when given, receives the bytes that trust rests on.
bool Verify(const JvtVerifier* verifier, const uint8_t* catalog, size_t catalogSize, Ranges* ranges)
{
    CBS type, content;
    JvtParsedSignedData* signedData = nullptr;
    bool trusted = false;
    if (AsndParseContentInfo(AsndMakeCbs(catalog, catalogSize), &type, &content) == asndErrOk &&
        JvtParsedSignedData_Create(&signedData) == jvtOk)
    {
        if (JvtParseSignedData(content, signedData) == jvtOk)
        {
            // Both controllers verify the same bytes: one record of the
            // signature checks serves them, as it serves the signed data of
            // one container, and bounds what an input costs the target.
            JvtSignatureChecks checks;
            JvtSignatureChecks_Init(&checks);
            Handler handler{{&kHandlerVtbl}, {}};
            trusted = runAdvanced(verifier, signedData, &handler, &checks);
            handler.contentChains.clear();
            trusted = runDefault(verifier, signedData, &handler, &checks) || trusted;
            JvtSignatureChecks_Clean(&checks);
            if (ranges != nullptr && trusted)
                *ranges = SignedRanges(catalog, catalogSize, signedData, handler);
        }
        JvtParsedSignedData_Destroy(signedData);
    }
    return trusted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nvs_fuzz::Once([] { return JvtInitializeLibrary() == jvtOk; });
    nvs_fuzz::Input input(data, size);
    size_t rootSize = 0;
    const uint8_t* root = nullptr;
    if (!input.takeU16Be(&rootSize) || !input.takeView(rootSize, &root))
        return 0;
    const uint8_t* catalog = input.data();
    size_t catalogSize = input.left();

    JvtCertificate rootInput = {root, rootSize};
    JvtParsedCertificate* parsedRoot = nullptr;
    if (ParsedCertificateArray_Create(&rootInput, 1, &parsedRoot) != jvtOk)
        return 0;
    const JvtCertificateStore* anchors = nullptr;
    if (JvtCreateCertificateStore(parsedRoot, 1, &anchors) != jvtOk)
    {
        ParsedCertificateArray_Destroy(parsedRoot, 1);
        return 0;
    }
    JvtVerifier verifier = {anchors, &kChecker, jvtGost3411_2012_256, nullptr, nullptr};

    // The catalog is the first element; what follows may be a change.
    CBS rest = AsndMakeCbs(catalog, catalogSize), element;
    unsigned tag = 0;
    size_t headerSize = 0;
    if (CBS_get_any_asn1_element(&rest, &element, &tag, &headerSize))
    {
        std::vector<uint8_t> bytes(CBS_data(&element), CBS_data(&element) + CBS_len(&element));
        Ranges ranges;
        const bool trusted = Verify(&verifier, bytes.data(), bytes.size(), &ranges);
        size_t total = 0;
        for (const auto& range : ranges)
            total += range.second;
        if (trusted && CBS_len(&rest) >= 4 && total != 0)
        {
            const uint8_t* change = CBS_data(&rest);
            size_t position = (change[0] | (size_t(change[1]) << 8) | (size_t(change[2]) << 16)) % total;
            const uint8_t mask = change[3] != 0 ? change[3] : 0x80;
            for (const auto& range : ranges)
            {
                if (position < range.second)
                {
                    position += range.first;
                    break;
                }
                position -= range.second;
            }
            bytes[position] ^= mask;
            if (Verify(&verifier, bytes.data(), bytes.size(), nullptr))
                nvs_fuzz::fail("changed catalog still trusted: byte %zu XOR 0x%02x", position, mask);
        }
    }
    anchors->vtbl->ReleaseReference(anchors);
    return 0;
}
