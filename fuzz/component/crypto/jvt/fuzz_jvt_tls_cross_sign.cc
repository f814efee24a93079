// TLS cross-sign preparation on arbitrary input: it never crashes, and an
// output it accepts is already normalised (preparing it again gives the same
// bytes).
#include <cstddef>
#include <cstdint>

#include "exception_handling.h"
#include "jvt_classes.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using crypto::jvt::tls_cross_sign::PrepareTbsCertificateForSigning;
    try
    {
        urx::types::blob_t first;
        if (PrepareTbsCertificateForSigning(nullptr, urx::types::const_blob_range_t(data, data + size), first) != 0)
            return 0;
        urx::types::blob_t second;
        check(PrepareTbsCertificateForSigning(nullptr, first, second) == 0);
        nvs_fuzz::checkSameBytes(first, second, "prepared TBSCertificate prepared again");
    }
    catch (const urx::CheckFailedException&)
    {
        // A key info the builder cannot encode is a documented check failure.
    }
    return 0;
}
