// The crypto components' objects linked straight into a program beside the
// framework library, as they were linked before their module held its own
// copy of the framework: what the check of a linked program must refuse.
#include "jvt_classes.h"

int main()
{
    static const unsigned char tbsCertificate[] = {0x30, 0x00};
    urx::types::blob_t prepared;
    const urx::types::const_blob_range_t input(tbsCertificate, tbsCertificate + sizeof(tbsCertificate));
    const urx::intrusive_ptr<urx::ITracer> tracer = crypto::jvt::util::CreatePrefixTracer(nullptr);
    return crypto::jvt::tls_cross_sign::PrepareTbsCertificateForSigning(tracer.get(), input, prepared) < 0 ? 0 : 1;
}
