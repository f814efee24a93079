// The check of one file as check_gost makes it: a verifier over the input's
// root and revocation database, the input's hash catalog attached, then the
// file verified PE-aware with the mixed file name as additional content (the
// container scan, the certificate-table rule, the name mixing, the embedded
// signature and the catalog look-up), with the required purpose on the
// inputs that ask for it.
//
// Oracles: the buffer and the read-callback forms give the same result and
// the same verification record; a trusted file names where its trust comes
// from (the embedded container or a catalog).
//
// Input: verify_object_input.h. Seeds are kit-made files, catalogs and
// databases under one test hierarchy (make_verify_object_seeds.cc).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jvt.h"
#include "jvt_verification.h"
#include "nvs_fuzz.h"
#include "verify_object_input.h"

namespace
{

using nvs_fuzz::check;

struct Source
{
    const std::vector<uint8_t>* bytes;
};

// Reads as the adapter's file callback does: what lies at |offset|, none past
// the end.
JvtResult ReadSource(void* context, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize, uint32_t* bytesRead)
{
    const std::vector<uint8_t>& bytes = *static_cast<Source*>(context)->bytes;
    *bytesRead = static_cast<uint32_t>(nvs_fuzz::CopyAt(bytes.data(), bytes.size(), offset, buffer, bufferSize));
    return jvtOk;
}

bool SameRecord(const JvtSignatureVerificationResult& a, const JvtSignatureVerificationResult& b)
{
    return a.checkedContentSize == b.checkedContentSize && a.embeddedSignatureSize == b.embeddedSignatureSize &&
           a.verificationResultFlags == b.verificationResultFlags && a.fileFormat == b.fileFormat;
}

void Fail(const char* what, JvtResult byBuffer, JvtResult byCallback, const JvtSignatureVerificationResult& a,
          const JvtSignatureVerificationResult& b)
{
    nvs_fuzz::fail(
        "%s: buffer %d {%llu, %llu, 0x%x, %d}, callback %d {%llu, %llu, 0x%x, %d}", what, static_cast<int>(byBuffer),
        static_cast<unsigned long long>(a.checkedContentSize), static_cast<unsigned long long>(a.embeddedSignatureSize),
        a.verificationResultFlags, static_cast<int>(a.fileFormat), static_cast<int>(byCallback),
        static_cast<unsigned long long>(b.checkedContentSize), static_cast<unsigned long long>(b.embeddedSignatureSize),
        b.verificationResultFlags, static_cast<int>(b.fileFormat));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nvs_fuzz::Once([] { return JvtInitializeLibrary() == jvtOk; });
    nvs_fuzz::ObjectInput in;
    if (!nvs_fuzz::SplitObjectInput(data, size, &in))
        return 0;

    // Creating a verifier checks the root's and every database's signature,
    // most of the time of one input; mutations mostly leave both alone, so
    // the last verifier is kept and each input works on a clone of it (the
    // same roots and revocation checker, its own catalogs).
    static std::vector<uint8_t> lastRoot, lastDatabase;
    static JvtVerifier* last = nullptr;
    static bool tried = false, lastCreated = false;
    if (!tried || in.root != lastRoot || in.database != lastDatabase)
    {
        tried = true;
        check(last == nullptr || JvtDeleteVerifier(last) == jvtOk);
        last = nullptr;
        lastRoot = in.root;
        lastDatabase = in.database;
        JvtTrustedRoot root{lastRoot.data(), lastRoot.size()};
        lastCreated = JvtCreateVerifier(&root, 1, lastDatabase.empty() ? nullptr : lastDatabase.data(),
                                        lastDatabase.size(), &last) == jvtOk;
        check(lastCreated || last == nullptr);
    }
    if (!lastCreated)
        return 0;
    JvtVerifier* verifier = nullptr;
    if (JvtCloneVerifier(last, &verifier) != jvtOk)
        return 0;
    // check_gost stops at a catalog that does not load; the file is verified
    // here all the same, so that the embedded road is reached without one.
    if (!in.catalog.empty())
        (void)JvtLoadSignaturesCatalogByBuffer(verifier, in.catalog.data(), in.catalog.size());

    const std::vector<uint8_t>& purpose = nvs_fuzz::RequiredPurpose();
    const uint8_t* purposeData = (in.options & nvs_fuzz::kRequirePurpose) ? purpose.data() : nullptr;
    const size_t purposeSize = purposeData ? purpose.size() : 0;
    const std::vector<uint8_t>& name = nvs_fuzz::MixedName();
    // Copies of the file and the name, so that a read past either is caught.
    std::vector<uint8_t> file = in.file;
    Source source{&in.file};

    JvtSignatureVerificationResult byBufferRecord{}, byCallbackRecord{};
    JvtResult byBuffer, byCallback;
    if (in.options & nvs_fuzz::kWithoutName)
    {
        byBuffer = JvtVerifyObjectByBuffer(verifier, file.empty() ? nullptr : file.data(), file.size(), purposeData,
                                           purposeSize, &byBufferRecord);
        byCallback =
            JvtVerifyObjectByCallback(verifier, ReadSource, &source, purposeData, purposeSize, &byCallbackRecord);
    }
    else
    {
        std::vector<uint8_t> additional = name;
        byBuffer = JvtVerifyObjectByBufferWithAdditionalContent(verifier, file.empty() ? nullptr : file.data(),
                                                                file.size(), additional.data(), additional.size(),
                                                                purposeData, purposeSize, &byBufferRecord);
        byCallback = JvtVerifyObjectByCallbackWithAdditionalContent(verifier, ReadSource, &source, additional.data(),
                                                                    additional.size(), purposeData, purposeSize,
                                                                    &byCallbackRecord);
    }

    if (byBuffer != byCallback || !SameRecord(byBufferRecord, byCallbackRecord))
        Fail("buffer and callback disagree", byBuffer, byCallback, byBufferRecord, byCallbackRecord);
    if (byBuffer == jvtOk)
    {
        const JvtSignatureVerificationResultFlags flags = byBufferRecord.verificationResultFlags;
        if (!(flags & jvtSignatureVerificationTrusted) ||
            !(flags & (jvtSignatureVerificationEmbedded | jvtSignatureVerificationCatalog)))
            Fail("trusted without its source", byBuffer, byCallback, byBufferRecord, byCallbackRecord);
    }
    check(JvtDeleteVerifier(verifier) == jvtOk);
    return 0;
}
