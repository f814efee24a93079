// The CMS kit reads the subject key identifier, issuer and serial number of
// the certificates it is given: any input either reads or throws
// std::runtime_error, and what it reads lies inside the input.
#include "cmskit.h"
#include "nvs_fuzz.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace
{

bool Within(const nvs::cmskit::Bytes& part, const nvs::cmskit::Bytes& whole)
{
    return part.empty() || std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const nvs::cmskit::Bytes input = nvs_fuzz::Input(data, size).restCopy();
    try
    {
        const nvs::cmskit::CertificateFields fields = nvs::cmskit::ReadCertificate(input);
        nvs_fuzz::check(Within(fields.subjectKeyIdentifier, input) && Within(fields.issuer, input) &&
                        !fields.issuer.empty() && Within(fields.serialNumber, input));
    }
    catch (const std::runtime_error&)
    {
    }
    return 0;
}
