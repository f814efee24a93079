/*
 * Builds throwaway GOST test PKIs and runs signed-data verification over them. Descriptions come
 * from Hierarchy::make, are turned into DER by build, and feed the kit's catalog and signer plans.
 * TestVerifier owns the anchor store and a revocation stub that counts calls and marks listed
 * serials revoked. RecordingHandler counts chain callbacks and stores every signer and signed-data
 * flag word. verifyCatalog and verifyWithDefaultController parse a ContentInfo, create a
 * controller, call Begin, VerifySignedData and End in that order (stopping at a negative result),
 * and copy what the tests inspect before destroying the controller.
 */
#include "TrustHarness.h"

#include <map>
#include <stdexcept>

namespace nvs_trust_test
{

// Returns a reference into the shared pointer the static map keeps for the whole run, so the
// reference stays valid across tests.
const nvs::testsigner::SigningKey& keyNumber(int n)
{
    return *sharedKeyNumber(n);
}

// The same role number always yields the same key object. Certificates built in different tests
// with the same role therefore chain to each other, while a new number (tests use 99) gives an
// unrelated key.
std::shared_ptr<const nvs::testsigner::SigningKey> sharedKeyNumber(int n)
{
    // Key generation is the slow part of every fixture: one key per role
    // number for the whole run.
    static std::map<int, std::shared_ptr<const nvs::testsigner::SigningKey>> keys;
    auto it = keys.find(n);
    // Keys are generated lazily on the first request for a number and then reused.
    if (it == keys.end())
        it = keys.emplace(n, std::make_shared<const nvs::testsigner::SigningKey>(
                                 nvs::testsigner::SigningKey::generate(4 /* TC26 256 A */)))
                 .first;
    return it->second;
}

namespace
{
// Role numbers passed to keyNumber. Intermediate i takes 10 + i, so with nine intermediates the
// numbers run 10 to 18.
enum KeyRole
{
    kRootKey = 0,
    kLeafKey = 1,
    kTsaKey = 2,
    kFirstIntermediateKey = 10
};

// Names are 1-based: i = 0 gives "NVS test intermediate 1". Hierarchy::make passes the same i to
// the subject name and to the next issuer name, which keeps them equal byte for byte.
std::string intermediateName(size_t i)
{
    return "NVS test intermediate " + std::to_string(i + 1);
}
}  // namespace

// Builds the content chain root, then intermediates in order, then leaf, with the TSA issued
// directly by the root whatever the intermediate count.
Hierarchy Hierarchy::make(int intermediates)
{
    Hierarchy h;
    h.root = cb::rootDescription(keyNumber(kRootKey), "NVS test root");
    h.root.serial = {0x01, 0x7F};
    // The root carries kRootPurpose, which the leaf's kLeafPurpose must be covered by in the
    // purpose checks.
    h.root.customPurposes = cb::OidList{{kRootPurpose}};

    // The issuer name and key advance through the loop, so each intermediate is issued by the
    // previous one and the first by the root.
    std::string issuerName = "NVS test root";
    const nvs::testsigner::SigningKey* issuerKey = &keyNumber(kRootKey);
    for (int i = 0; i < intermediates; ++i)
    {
        const auto& key = keyNumber(kFirstIntermediateKey + i);
        auto d = cb::issuedDescription(key, intermediateName(i), *issuerKey, issuerName);
        // The second byte distinguishes intermediates: i = 2 gives serial {0x20, 0x02}.
        d.serial = {0x20, static_cast<std::uint8_t>(i)};
        // Present so the mutation rows can set ca or pathLength through the optional.
        d.basicConstraints = cb::BasicConstraints{};
        // keyCertSign is what lets the intermediate issue. The "key usage without keyCertSign" row
        // leaves only CRL signing.
        d.keyUsage = cb::KeyUsage{{cb::kKeyCertSign, cb::kCrlSign}};
        d.customPurposes = cb::OidList{{kRootPurpose}};
        h.intermediates.push_back(d);
        issuerName = intermediateName(i);
        issuerKey = &key;
    }

    // The leaf is issued by whatever the loop left as issuer. With zero intermediates, that is the
    // root.
    h.leaf = cb::issuedDescription(keyNumber(kLeafKey), "NVS test signer", *issuerKey, issuerName);
    h.leaf.serial = {0x0A, 0x0B, 0x0C};
    h.leaf.extendedKeyUsage = cb::OidList{{cb::oid::kCodeSigning}};
    h.leaf.customPurposes = cb::OidList{{kLeafPurpose}};

    // The TSA sits one level below the root, so the time-stamp chain never includes intermediates.
    h.tsa = cb::issuedDescription(keyNumber(kTsaKey), "NVS test TSA", keyNumber(kRootKey), "NVS test root");
    h.tsa.serial = {0x0D};
    h.tsa.extendedKeyUsage = cb::OidList{{cb::oid::kTimeStamping}, true};
    h.tsa.customPurposes = cb::OidList{{kTsaPurpose}};
    return h;
}

// Turns every description into DER, keeping the intermediates' order.
BuiltHierarchy build(const Hierarchy& h)
{
    BuiltHierarchy b;
    b.root = cb::build(h.root);
    for (const auto& d : h.intermediates)
        b.intermediates.push_back(cb::build(d));
    b.leaf = cb::build(h.leaf);
    b.tsa = cb::build(h.tsa);
    return b;
}

// Leaf first, then intermediates from its direct issuer upward; the root is left out. With two
// intermediates the result is {leaf, intermediate 2, intermediate 1}.
std::vector<Bytes> BuiltHierarchy::leafChain() const
{
    std::vector<Bytes> chain{leaf};
    for (auto it = intermediates.rbegin(); it != intermediates.rend(); ++it)
        chain.push_back(*it);
    return chain;
}

kit::CatalogPlan validCatalog(const BuiltHierarchy& b)
{
    // Each identity pairs a certificate with the shared key of the same role, so the kit can sign
    // as that certificate.
    kit::Identity leaf{b.leaf, sharedKeyNumber(kLeafKey)};
    kit::Identity tsa{b.tsa, sharedKeyNumber(kTsaKey)};
    // One catalog digest entry over the bytes "one"; the TSA's chain is just its own certificate.
    return kit::ValidCatalog({kit::CatalogDigest({'o', 'n', 'e'}, {})}, leaf, b.leafChain(), tsa, {b.tsa});
}

kit::SignerPlan validSigner(const BuiltHierarchy& b)
{
    kit::Identity leaf{b.leaf, sharedKeyNumber(kLeafKey)};
    kit::Identity tsa{b.tsa, sharedKeyNumber(kTsaKey)};
    // The same leaf and TSA identities as validCatalog, but producing one signer plan for tests
    // that write their own signed data.
    return kit::ValidSigner(leaf, tsa, {b.tsa});
}

Bytes oid(const std::string& dotted)
{
    return kit::Oid(dotted);
}

/* ---- Revocation stub ----------------------------------------------------------- */

namespace
{
// A null CBS yields empty bytes. The copy outlives the controller whose memory the CBS points
// into.
Bytes bytesOf(const CBS* cbs)
{
    return cbs == nullptr ? Bytes{} : Bytes(CBS_data(cbs), CBS_data(cbs) + CBS_len(cbs));
}

// The cast only gives the stub when the checker is the base member at the start of a
// RevocationStub, as in the RevocationStub constructor.
RevocationStub* stubOf(const JvtRevocationChecker* c)
{
    return reinterpret_cast<RevocationStub*>(const_cast<JvtRevocationChecker*>(c));
}

// Reference add and release do nothing, because the stub is owned by its TestVerifier rather than
// by the library.
void stubNoRef(const JvtRevocationChecker*)
{
}

// Exact byte comparison against each listed serial; an empty list revokes nothing.
bool isRevoked(const RevocationStub* stub, const CBS* serial)
{
    for (const auto& s : stub->revokedSerials)
        if (s == bytesOf(serial))
            return true;
    return false;
}

// Counts every call and ORs in Revoked when the child's serial is listed. It always returns jvtOk,
// so revocation appears only in the flags and other bits already set are kept.
JvtResult stubCheckCertificate(const JvtRevocationChecker* c, const CBS*, const CBS* child, der_time_t,
                               JvtSignatureVerificationResultFlags* flags)
{
    RevocationStub* stub = stubOf(c);
    stub->certificateChecks++;
    if (isRevoked(stub, child))
        *flags |= jvtSignatureVerificationRevoked;
    return jvtOk;
}

// Same as the certificate check, keyed on the signing leaf's serial. The default controller calls
// it and the advanced one does not, per the tests' counters.
JvtResult stubCheckSignature(const JvtRevocationChecker* c, const CBS*, const CBS* leaf, JvtHashAlgorithmId, const CBS*,
                             JvtSignatureVerificationResultFlags* flags)
{
    RevocationStub* stub = stubOf(c);
    stub->signatureChecks++;
    if (isRevoked(stub, leaf))
        *flags |= jvtSignatureVerificationRevoked;
    return jvtOk;
}

// Entries must follow the declaration order of JvtRevocationCheckerVtbl: the two reference
// functions, then certificate check, then signature check.
const JvtRevocationCheckerVtbl kStubVtbl = {stubNoRef, stubNoRef, stubCheckCertificate, stubCheckSignature};
}  // namespace

RevocationStub::RevocationStub() : base{&kStubVtbl}
{
}

/* ---- Verifier -------------------------------------------------------------------- */

namespace
{
// Parses all certificates into one array before creating the store. If parsing fails it throws; if
// the store is refused it frees the array and throws.
const JvtCertificateStore* makeStore(const std::vector<Bytes>& certs)
{
    std::vector<JvtCertificate> input;
    for (const auto& c : certs)
        input.push_back({c.data(), c.size()});
    JvtParsedCertificate* parsed = nullptr;
    if (ParsedCertificateArray_Create(input.data(), input.size(), &parsed) != jvtOk)
        throw std::runtime_error("test certificate does not parse");
    const JvtCertificateStore* store = nullptr;
    if (JvtCreateCertificateStore(parsed, input.size(), &store) != jvtOk)
    {
        ParsedCertificateArray_Destroy(parsed, input.size());
        throw std::runtime_error("certificate store refused the test certificates");
    }
    return store;
}
}  // namespace

TestVerifier::TestVerifier(const Bytes& root, const std::vector<Bytes>& extra)
{
    // The library is initialized before any store is made. The destructor deinitializes it last,
    // after releasing the stores.
    JvtInitializeLibrary();
    // Only the root is an anchor; extra certificates, when given, go to a separate store.
    m_verifier.anchors = makeStore({root});
    // Points at the member stub, so the tests read the counters through revocation() after a run.
    m_verifier.revocationChecker = &m_revocation.base;
    m_verifier.hashAlgorithm = jvtGost3411_2012_256;
    if (!extra.empty())
        m_verifier.extraCerts = makeStore(extra);
}

TestVerifier::~TestVerifier()
{
    // Anchors always exist; extraCerts is released only when the constructor made it.
    m_verifier.anchors->vtbl->ReleaseReference(m_verifier.anchors);
    if (m_verifier.extraCerts != nullptr)
        m_verifier.extraCerts->vtbl->ReleaseReference(m_verifier.extraCerts);
    JvtDeInitializeLibrary();
}

/* ---- Recording handler ------------------------------------------------------------- */

namespace
{
// Valid only for the base member of a RecordingHandler, which the controllers receive as
// &out.handler.base.
RecordingHandler* rec(JvtSignatureVerificationResultHandler* h)
{
    return reinterpret_cast<RecordingHandler*>(h);
}

// Callbacks the tests do not inspect return 0 and ignore their arguments.
JvtResult hOnVerifierCreated(JvtSignatureVerificationResultHandler*, const JvtParsedCertificate*, size_t, const void*)
{
    return 0;
}
JvtResult hOnRevocationCheckerCreated(JvtSignatureVerificationResultHandler*, const JvtTrustAnchor*, size_t)
{
    return 0;
}
JvtResult hOnContentProcessed(JvtSignatureVerificationResultHandler*, file_size_t, file_size_t, file_size_t,
                              JvtHashAlgorithmId, size_t, const uint8_t*, const uint8_t*, const uint8_t*, size_t)
{
    return 0;
}
JvtResult hOnHashFound(JvtSignatureVerificationResultHandler*, const JvtHashCatalogVerificationResult*,
                       JvtSignatureVerificationResultFlags)
{
    return 0;
}
JvtResult hOnSignerInfoStarted(JvtSignatureVerificationResultHandler*, const JvtParsedSignerInfo*)
{
    return 0;
}
// Counted so SharedLinks can compare failures on a shared signed data against the sum over signers
// verified alone.
JvtResult hOnCertificateSignCheckFailure(JvtSignatureVerificationResultHandler* h, const AsndParsedCertificate*,
                                         const AsndParsedCertificate*)
{
    rec(h)->signCheckFailures++;
    return 0;
}
JvtResult hOnBuiltContentChain(JvtSignatureVerificationResultHandler* h, const JvtList*)
{
    rec(h)->builtContentChains++;
    return 0;
}
JvtResult hOnIncompleteChain(JvtSignatureVerificationResultHandler* h, const JvtList*)
{
    rec(h)->incompleteChains++;
    return 0;
}
JvtResult hOnBuiltTimestampChain(JvtSignatureVerificationResultHandler* h, const JvtList*)
{
    rec(h)->builtTimestampChains++;
    return 0;
}
JvtResult hOnValidatedChain(JvtSignatureVerificationResultHandler*, const JvtList*, JvtSignatureVerificationResultFlags)
{
    return 0;
}
// One report per signer info, appended in the order the controller checks them; tests index
// reports by signer position.
JvtResult hOnSignerInfoChecked(JvtSignatureVerificationResultHandler* h, const JvtParsedSignerInfo*,
                               der_time_t signingTime, JvtSignatureVerificationResultFlags content,
                               JvtSignatureVerificationResultFlags timestamp,
                               JvtSignatureVerificationResultFlags signerInfo)
{
    rec(h)->signers.push_back({signingTime, content, timestamp, signerInfo});
    return 0;
}
// Returns the flag the test set, converted to the int the vtable expects.
int hIsNextSignerInfoRequired(JvtSignatureVerificationResultHandler* h)
{
    return rec(h)->nextSignerInfoRequired ? 1 : 0;
}
JvtResult hOnSignedDataStarted(JvtSignatureVerificationResultHandler*, const JvtParsedSignedData*)
{
    return 0;
}
// One entry per signed data checked, holding its final flags.
JvtResult hOnSignedDataChecked(JvtSignatureVerificationResultHandler* h, const JvtParsedSignedData*,
                               JvtSignatureVerificationResultFlags flags)
{
    rec(h)->signedData.push_back(flags);
    return 0;
}
int hIsNextSignedDataRequired(JvtSignatureVerificationResultHandler* h)
{
    return rec(h)->nextSignedDataRequired ? 1 : 0;
}
JvtResult hOnEmbeddedSignatureChecked(JvtSignatureVerificationResultHandler*, JvtSignatureVerificationResultFlags)
{
    return 0;
}
JvtResult hOnFinalResult(JvtSignatureVerificationResultHandler*, int)
{
    return 0;
}
void hReset(JvtSignatureVerificationResultHandler*)
{
}
JvtResult hOnRevocationDbLoad(JvtSignatureVerificationResultHandler*, const JvtRevocationDb*)
{
    return 0;
}
JvtResult hOnFileFormat(JvtSignatureVerificationResultHandler*, JvtFileFormat)
{
    return 0;
}
void hOnRdbLoadFailed(JvtSignatureVerificationResultHandler*, const char*, const uint8_t*, size_t, size_t, JvtResult)
{
}
JvtResult hOnCertificateParsingFailed(JvtSignatureVerificationResultHandler*, size_t, const uint8_t*, size_t)
{
    return 0;
}
JvtResult hOnAdditionalContent(JvtSignatureVerificationResultHandler*, const uint8_t*, size_t, JvtHashAlgorithmId,
                               size_t, const uint8_t*, const uint8_t*)
{
    return 0;
}
JvtResult hOnHashContainer(JvtSignatureVerificationResultHandler*, const JvtHashContainer*)
{
    return 0;
}
int hIsSignedDataVerificationRequiredForcedly(JvtSignatureVerificationResultHandler*,
                                              JvtSignatureVerificationResultFlags)
{
    return 0;
}

// Order must match the declaration of JvtSignatureVerificationResultHandlerVtbl.
// hOnIncompleteChain and hOnValidatedChain each fill two slots, so both slots feed one counter or
// are both ignored.
const JvtSignatureVerificationResultHandlerVtbl kRecordingVtbl = {
    hOnVerifierCreated,
    hOnRevocationCheckerCreated,
    hOnContentProcessed,
    hOnHashFound,
    hOnSignerInfoStarted,
    hOnCertificateSignCheckFailure,
    hOnBuiltContentChain,
    hOnIncompleteChain,
    hOnBuiltTimestampChain,
    hOnIncompleteChain,
    hOnValidatedChain,
    hOnValidatedChain,
    hOnSignerInfoChecked,
    hIsNextSignerInfoRequired,
    hOnSignedDataStarted,
    hOnSignedDataChecked,
    hIsNextSignedDataRequired,
    hOnEmbeddedSignatureChecked,
    hOnFinalResult,
    hReset,
    hOnRevocationDbLoad,
    hOnFileFormat,
    hOnRdbLoadFailed,
    hOnCertificateParsingFailed,
    hOnAdditionalContent,
    hOnHashContainer,
    hIsSignedDataVerificationRequiredForcedly,
};
}  // namespace

RecordingHandler::RecordingHandler() : base{&kRecordingVtbl}
{
}

// Unions every flag the run produced. A catalog that did not parse counts as MalformedContent, so
// a mutation row expecting that flag passes even when the controller never ran.
JvtSignatureVerificationResultFlags CatalogOutcome::allFlags() const
{
    JvtSignatureVerificationResultFlags all = 0;
    if (!parsed)
        all |= jvtSignatureVerificationMalformedContent;
    for (auto f : handler.signedData)
        all |= f;
    // s.all() adds each signer's content, time-stamp and signer-info words.
    for (const auto& s : handler.signers)
        all |= s.all();
    return all;
}

/* ---- Verification runs ---------------------------------------------------------------- */

namespace
{
// Parses ContentInfo { signed-data, [0] SignedData }; null when it does not.
struct ParsedSignedDataHolder
{
    // Destroyed when the holder leaves scope, whether parsing succeeded or not.
    JvtParsedSignedData* parsed = nullptr;
    ~ParsedSignedDataHolder() { JvtParsedSignedData_Destroy(parsed); }
    // Returns false when the ContentInfo or the signed data does not parse. It throws bad_alloc
    // only when the parsed object cannot be created.
    bool parse(const Bytes& contentInfo)
    {
        CBS type, content;
        if (AsndParseContentInfo(AsndMakeCbs(contentInfo.data(), contentInfo.size()), &type, &content) != asndErrOk)
            return false;
        if (JvtParsedSignedData_Create(&parsed) != jvtOk)
            throw std::bad_alloc();
        return JvtParseSignedData(content, parsed) == jvtOk;
    }
};
}  // namespace

CatalogOutcome verifyCatalog(const Bytes& catalog, const TestVerifier& verifier)
{
    CatalogOutcome out;
    ParsedSignedDataHolder signedData;
    out.parsed = signedData.parse(catalog);
    // On a parse failure the outcome keeps its defaults, with parsed false and no trusted signers.
    if (!out.parsed)
        return out;
    JvtAdvancedVerificationController* controller = nullptr;
    if (JvtAdvancedVerificationController_Create(jvtGost3411_2012_256, jvtCertificateChainUsageCodeSigning,
                                                 verifier.get(), &out.handler.base, &controller) != jvtOk)
        throw std::runtime_error("advanced controller");
    JvtVerificationControllerInterface* base = JvtAdvancedVerificationController_CastToBasePtr(controller);
    // Begin, VerifySignedData and End run in order, each only if the previous result is not
    // negative.
    out.result = base->vtbl->OnSignedDataVerificationBegin(base, signedData.parsed);
    if (out.result >= 0)
        out.result = VerifySignedData(base, signedData.parsed);
    if (out.result >= 0)
        out.result = base->vtbl->OnSignedDataVerificationEnd(base, signedData.parsed, 0);
    // The controller's result list is copied out before Destroy, with bytesOf copying serials and
    // purposes, since the list and the bytes it points to belong to the controller.
    for (JvtListIterator it = JvtListGetBegin(controller->signedDataResults);
         it != JvtListGetEnd(controller->signedDataResults); it = JvtListIteratorGetNext(it))
    {
        const auto* r = static_cast<const JvtAdvancedVerificationControllerResult*>(JvtListIteratorGetItem(it));
        TrustedSigner t;
        t.rootSerial = bytesOf(r->leafCertificate.rootCertificateSerialNumber);
        t.leafSerial = bytesOf(r->leafCertificate.leafCertificateSerialNumber);
        for (size_t i = 0; i < r->leafCertificate.leafCertificatePurposesSize; ++i)
            t.leafPurposes.push_back(bytesOf(&r->leafCertificate.leafCertificatePurposes[i]));
        t.content = r->contentVerificationFlags;
        t.timestamp = r->timestampVerificationFlags;
        t.signerInfo = r->signerInfoVerificationFlags;
        out.trusted.push_back(t);
    }
    JvtAdvancedVerificationController_Destroy(controller);
    return out;
}

DefaultOutcome verifyWithDefaultController(const Bytes& signedDataContentInfo, const TestVerifier& verifier,
                                           const Bytes& requiredPurpose, const Bytes& contentDigest)
{
    DefaultOutcome out;
    ParsedSignedDataHolder signedData;
    // Unlike verifyCatalog, an unparsable input throws: every default-controller test supplies a
    // well-formed signed data.
    if (!signedData.parse(signedDataContentInfo))
        throw std::runtime_error("signed data does not parse");
    // An empty requiredPurpose becomes a zero-length CBS. BestSignerOfTheSignedDataWins passes {}
    // and still expects Trusted.
    CBS purpose = AsndMakeCbs(requiredPurpose.data(), requiredPurpose.size());
    CBS digest = AsndMakeCbs(contentDigest.data(), contentDigest.size());
    JvtDefaultVerificationController* controller = nullptr;
    if (JvtDefaultVerificationController_Create(jvtGost3411_2012_256, jvtCertificateChainUsageCodeSigning,
                                                jvtGost3411_2012_256, &digest, &purpose, verifier.get(),
                                                &out.handler.base, &controller) != jvtOk)
        throw std::runtime_error("default controller");
    JvtVerificationControllerInterface* base = JvtDefaultVerificationController_CastToBasePtr(controller);
    out.result = base->vtbl->OnSignedDataVerificationBegin(base, signedData.parsed);
    if (out.result >= 0)
        out.result = VerifySignedData(base, signedData.parsed);
    if (out.result >= 0)
        out.result = base->vtbl->OnSignedDataVerificationEnd(base, signedData.parsed, 0);
    // Flags are read before Destroy, which ends the controller's lifetime.
    out.flags = JvtDefaultVerificationController_GetFlags(controller);
    JvtDefaultVerificationController_Destroy(controller);
    return out;
}

}  // namespace nvs_trust_test
