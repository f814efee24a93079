// Class-based DER layer on arbitrary input. The input is tried as OID
// content octets, as dotted text and as a TBSCertificate:
//  - octets that read as text come back from that text unchanged;
//  - a text that parses reads back as a text that parses to the same octets;
//  - a TBSCertificate cloned through the cloning visitor and rebuilt parses
//    again, and cloning the rebuilt one gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "der_certificate.h"
#include "der_utils.h"
#include "exception_handling.h"
#include "nvs_fuzz.h"

namespace
{

using namespace crypto::asn1::der;

using nvs_fuzz::check;

bool Rebuild(const_blob_range_t tbs, blob_t& out)
{
    TbsCertificateBuilder builder;
    TbsCertificateCloningVisitor cloner(builder);
    if (!TbsCertificateParser(tbs).Parse(cloner))
        return false;
    return builder.Build(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const const_blob_range_t input(data, data + size);

    std::string text;
    if (utils::ObjectIdentifierToString(input, text))
    {
        blob_t octets;
        check(utils::ObjectIdentifierFromString(text.c_str(), octets));
        nvs_fuzz::checkSameBytes(octets, input, "OID octets read back from their text");
    }

    const std::string asText(reinterpret_cast<const char*>(data), size);
    blob_t fromText;
    if (asText.find('\0') == std::string::npos && utils::ObjectIdentifierFromString(asText.c_str(), fromText))
    {
        std::string normal;
        check(utils::ObjectIdentifierToString(fromText, normal));
        blob_t again;
        check(utils::ObjectIdentifierFromString(normal.c_str(), again));
        nvs_fuzz::checkSameBytes(again, fromText, "OID octets read back from their normal text");
    }

    try
    {
        blob_t first;
        if (Rebuild(input, first))
        {
            blob_t second;
            check(Rebuild(first, second));
            nvs_fuzz::checkSameBytes(first, second, "TBSCertificate rebuilt from its own rebuild");
        }
    }
    catch (const urx::CheckFailedException&)
    {
        // A key info the builder cannot encode is a documented check failure.
    }
    return 0;
}
