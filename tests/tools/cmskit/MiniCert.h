// Minimal self-signed and issued GOST R 34.10-2012 certificates for the CMS
// kit's own tests and sample: just the fields the kit and a CMS reader need,
// written by the tests' certificate builder.
#ifndef NVS_TESTS_TOOLS_CMSKIT_MINICERT_H
#define NVS_TESTS_TOOLS_CMSKIT_MINICERT_H

#include "cmskit.h"

#include <memory>
#include <string>
#include <vector>

namespace nvs_test
{

// A certificate with its key and names, as an issuer needs them.
struct MiniIdentity
{
    nvs::cmskit::Identity identity;
    std::string subject;
    std::vector<std::uint8_t> keyId;
};

struct MiniCertPlan
{
    std::string subject;  // common name
    std::shared_ptr<const nvs::cmskit::SigningKey> key;
    // The issuer; null: self-signed.
    const MiniIdentity* issuer = nullptr;
    std::vector<std::uint8_t> serial = {0x01};  // INTEGER contents
    bool ca = false;
    std::vector<std::string> extendedKeyUsages;  // dotted OIDs; none: no extension
    std::vector<std::string> purposes;           // custom purposes; none: no extension
};

// A fresh key: CryptoPro A (GOST R 34.10-2012, 256 bits) or, with
// |gostCurveId| 100, TC26 512-bit A.
std::shared_ptr<const nvs::cmskit::SigningKey> MiniKey(int gostCurveId = 1);

// Valid from 2020-01-01 to 2099-12-31.
MiniIdentity MakeMiniCert(const MiniCertPlan& plan);

}  // namespace nvs_test

#endif
