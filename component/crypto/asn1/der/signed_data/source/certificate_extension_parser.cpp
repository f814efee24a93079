/*
 * Walks an encoded Extensions list and hands each extension's OID, critical flag and value to a
 * visitor. It returns false at the first malformed entry, at trailing bytes, or when the visitor
 * returns false.
 */
#include "der_certificate.h"
#include "der_utils.h"
#include "read_utils.h"

namespace crypto
{
namespace asn1
{
namespace der
{

bool CertificateExtensionParser::Parse(ICertificateExtensionVisitor& visitor) const
{
    // Extensions ::= SEQUENCE SIZE (1..MAX) OF Extension, with nothing after.
    CBS in = utils::ConvertToCbs(m_extensions);
    CBS list;
    if (!utils::ReadSequence(&in, &list) || CBS_len(&in) != 0 || CBS_len(&list) == 0)
        return false;
    while (CBS_len(&list) != 0)
    {
        CBS extension, oid, value;
        int critical = 0;
        if (!utils::ReadSequence(&list, &extension) ||
            AsndParseCertificateExtension(extension, &oid, &critical, &value) != asndErrOk)
            return false;
        if (!visitor.OnExtension(utils::ConvertToConstBlobRange(oid), critical != 0,
                                 utils::ConvertToConstBlobRange(value)))
            return false;
    }
    return true;
}

}  // namespace der
}  // namespace asn1
}  // namespace crypto
