// The certificate parser on arbitrary bytes, then the GOST checks on what it
// accepts. Besides surviving the input: parse-and-validate succeeds exactly
// when parsing and validation do, every view the record holds lies inside
// the input, and the purposes array is as long as it says.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "certificate_parser.h"
#include "jvt_crypto.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;

const uint8_t* g_input;
size_t g_inputSize;

// Passes the view's pointer and length to the shared bounds check, measured against the whole
// input, with a label that names where the view came from.
void inside(const CBS& view)
{
    nvs_fuzz::checkInside(g_input, g_inputSize, CBS_data(&view), CBS_len(&view), "view of the certificate record");
}

// Runs on a record whether or not its parse succeeded. Views filled before a failure must still
// point into the input, and the purposes array must stay consistent either way.
void viewsInside(const AsndParsedCertificate& c)
{
    const AsndParsedTbsCertificate& t = c.parsedTbsCertificate;
    const AsndParsedExtensions& e = t.parsedExtensions;
    for (const CBS* v :
         {&c.tbsCertificateBody, &c.signatureAlgorithm.algorithmOid, &c.signatureAlgorithm.algorithmParameters,
          &c.signatureValue, &t.serialNumber, &t.signature.algorithmOid, &t.signature.algorithmParameters, &t.issuer,
          &t.subject, &t.subjectPublicKey, &t.subjectPublicKeyAlgorithm.algorithmOid,
          &t.subjectPublicKeyAlgorithm.algorithmParameters, &e.authorityKeyIdentifier.keyIdentifier,
          &e.authorityKeyIdentifier.authorityCertIssuer, &e.authorityKeyIdentifier.authorityCertSerialNumber,
          &e.subjectKeyIdentifier.subjectKeyIdentifier, &e.keyUsage.keyUsage.bytes,
          &e.crlDistributionPoints.extensionValue})
        inside(*v);
    // The purposes pointer is null exactly when its count is zero, so the loop below never steps
    // through a null array with a nonzero count.
    check((e.certificatePurposes.certificatePurposes == nullptr) ==
          (e.certificatePurposes.certificatePurposesSize == 0));
    for (size_t i = 0; i < e.certificatePurposes.certificatePurposesSize; ++i)
        inside(e.certificatePurposes.certificatePurposes[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_input = data;
    g_inputSize = size;
    CBS in;
    CBS_init(&in, data, size);

    AsndParsedCertificate parsed;
    AsndParsedCertificateInit(&parsed);
    // The CBS is passed by value, so `in` still spans the whole input for the combined call below.
    const AsndResult parseResult = AsndParseCertificate(in, &parsed);
    // This check comes before the parse result is tested, so a half-filled record from a failed
    // parse is held to the same bounds.
    viewsInside(parsed);
    // Validation runs only after a successful parse. Otherwise the parse error itself is the
    // result the combined call must report.
    const AsndResult validateResult = parseResult == asndErrOk ? AsndParsedCertificateValidate(&parsed) : parseResult;
    // Released before the second record is set up, so the two runs share no allocations.
    AsndParsedCertificateClean(&parsed);

    AsndParsedCertificate validated;
    AsndParsedCertificateInit(&validated);
    // The same bytes go into a freshly initialised record, so nothing from the first run can leak
    // into this result.
    const AsndResult result = AsndParseAndValidateCertificate(in, &validated);
    nvs_fuzz::checkEqual(result, validateResult, "parse-and-validate against parse, then validate");
    if (result == asndErrOk)
    {
        viewsInside(validated);
        // The root check runs on every certificate that validates. Any return code outside the
        // five listed fails the run.
        const JvtResult root = JvtIsValidGost2012RootCertificate(&validated);
        check(root == jvtOk || root == jvtErrInvalidValue || root == jvtErrInvalidFormat ||
              root == jvtErrInvalidSignature || root == jvtErrCryptoLib);
    }
    else
    {
        // A failed parse leaves the caller's record as it was.
        check(validated.parsedTbsCertificate.parsedExtensions.certificatePurposes.certificatePurposes == nullptr);
        // Init leaves the body view empty, so a nonzero length here means the failed call wrote
        // into the caller's record.
        check(CBS_len(&validated.tbsCertificateBody) == 0);
    }
    // Cleanup runs on both branches, after success and after failure.
    AsndParsedCertificateClean(&validated);
    return 0;
}
