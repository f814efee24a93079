// Signed-data verification over arbitrary catalogs: both controllers run on
// every signed data that parses, with chains built to the root the input
// carries. Input: a 2-byte big-endian root length, the root certificate, then
// the catalog (ContentInfo { signed-data, [0] SignedData }). Seeds are
// kit-made catalogs written by tools/trustseeds.
#include <cstddef>
#include <cstdint>

#include "trust.h"

namespace {

void noReference(const JvtRevocationChecker*) {}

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
template <typename... A>
JvtResult ok(JvtSignatureVerificationResultHandler*, A...)
{
    return jvtOk;
}
template <typename... A>
int yes(JvtSignatureVerificationResultHandler*, A...)
{
    return 1;
}
template <typename... A>
int no(JvtSignatureVerificationResultHandler*, A...)
{
    return 0;
}
template <typename... A>
void nothing(JvtSignatureVerificationResultHandler*, A...)
{
}

const JvtSignatureVerificationResultHandlerVtbl kHandlerVtbl = {
    ok<const JvtParsedCertificate*, size_t, const void*>,
    ok<const JvtTrustAnchor*, size_t>,
    ok<file_size_t, file_size_t, file_size_t, JvtHashAlgorithmId, size_t, const uint8_t*, const uint8_t*,
       const uint8_t*, size_t>,
    ok<const JvtHashCatalogVerificationResult*, JvtSignatureVerificationResultFlags>,
    ok<const JvtParsedSignerInfo*>,
    ok<const AsndParsedCertificate*, const AsndParsedCertificate*>,
    ok<const JvtList*>,
    ok<const JvtList*>,
    ok<const JvtList*>,
    ok<const JvtList*>,
    ok<const JvtList*, JvtSignatureVerificationResultFlags>,
    ok<const JvtList*, JvtSignatureVerificationResultFlags>,
    ok<const JvtParsedSignerInfo*, der_time_t, JvtSignatureVerificationResultFlags,
       JvtSignatureVerificationResultFlags, JvtSignatureVerificationResultFlags>,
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

struct Library {
    Library() { JvtInitializeLibrary(); }
};

void runAdvanced(const JvtVerifier* verifier, const JvtParsedSignedData* signedData)
{
    JvtSignatureVerificationResultHandler handler = {&kHandlerVtbl};
    JvtAdvancedVerificationController* controller = nullptr;
    if (JvtAdvancedVerificationController_Create(jvtGost3411_2012_256, jvtCertificateChainUsageCodeSigning, verifier,
                                                 &handler, &controller) != jvtOk)
        return;
    JvtVerificationControllerInterface* base = JvtAdvancedVerificationController_CastToBasePtr(controller);
    if (base->vtbl->OnSignedDataVerificationBegin(base, signedData) >= 0 && VerifySignedData(base, signedData) >= 0)
        base->vtbl->OnSignedDataVerificationEnd(base, signedData, 0);
    // What the catalog loader copies out: the views must still be readable.
    for (JvtListIterator it = JvtListGetBegin(controller->signedDataResults);
         it != JvtListGetEnd(controller->signedDataResults); it = JvtListIteratorGetNext(it)) {
        const auto* r = static_cast<const JvtAdvancedVerificationControllerResult*>(JvtListIteratorGetItem(it));
        volatile size_t sink = CBS_len(r->leafCertificate.rootCertificateSerialNumber) +
                               CBS_len(r->leafCertificate.leafCertificateSerialNumber);
        for (size_t i = 0; i < r->leafCertificate.leafCertificatePurposesSize; ++i)
            sink = sink + CBS_len(&r->leafCertificate.leafCertificatePurposes[i]);
        (void)sink;
    }
    JvtAdvancedVerificationController_Destroy(controller);
}

void runDefault(const JvtVerifier* verifier, const JvtParsedSignedData* signedData)
{
    static const uint8_t kDigest[32] = {0};
    static const uint8_t kPurpose[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xFD, 0x59, 0x8E, 0x08, 0x05};
    CBS digest = AsndMakeCbs(kDigest, sizeof(kDigest));
    CBS purpose = AsndMakeCbs(kPurpose, sizeof(kPurpose));
    JvtSignatureVerificationResultHandler handler = {&kHandlerVtbl};
    JvtDefaultVerificationController* controller = nullptr;
    if (JvtDefaultVerificationController_Create(jvtGost3411_2012_256, jvtCertificateChainUsageCodeSigning,
                                                jvtGost3411_2012_256, &digest, &purpose, verifier, &handler,
                                                &controller) != jvtOk)
        return;
    JvtVerificationControllerInterface* base = JvtDefaultVerificationController_CastToBasePtr(controller);
    if (base->vtbl->OnSignedDataVerificationBegin(base, signedData) >= 0 && VerifySignedData(base, signedData) >= 0)
        base->vtbl->OnSignedDataVerificationEnd(base, signedData, 0);
    (void)JvtDefaultVerificationController_GetFlags(controller);
    JvtDefaultVerificationController_Destroy(controller);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Library library;
    if (size < 2)
        return 0;
    size_t rootSize = (static_cast<size_t>(data[0]) << 8) | data[1];
    if (rootSize > size - 2)
        return 0;
    const uint8_t* root = data + 2;
    const uint8_t* catalog = root + rootSize;
    size_t catalogSize = size - 2 - rootSize;

    JvtCertificate rootInput = {root, rootSize};
    JvtParsedCertificate* parsedRoot = nullptr;
    if (ParsedCertificateArray_Create(&rootInput, 1, &parsedRoot) != jvtOk)
        return 0;
    const JvtCertificateStore* anchors = nullptr;
    if (JvtCreateCertificateStore(parsedRoot, 1, &anchors) != jvtOk) {
        ParsedCertificateArray_Destroy(parsedRoot, 1);
        return 0;
    }
    JvtVerifier verifier = {anchors, &kChecker, jvtGost3411_2012_256, nullptr, nullptr};

    CBS type, content;
    JvtParsedSignedData* signedData = nullptr;
    if (AsndParseContentInfo(AsndMakeCbs(catalog, catalogSize), &type, &content) == asndErrOk &&
        JvtParsedSignedData_Create(&signedData) == jvtOk) {
        if (JvtParseSignedData(content, signedData) == jvtOk) {
            runAdvanced(&verifier, signedData);
            runDefault(&verifier, signedData);
        }
        JvtParsedSignedData_Destroy(signedData);
    }
    anchors->vtbl->ReleaseReference(anchors);
    return 0;
}
