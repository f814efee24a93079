/*
 * Checks that an EncapsulatedContentInfo carries the external-signature content type, then hands
 * its content to the hash container parser, whose visitor writes into the caller's list. Any
 * failure along the way is reported as jvtErrInvalidFormat.
 */
#include "hash_container_parser.h"
#include "hash_container_visitor.h"
#include "jvt_parsed_hash_container.h"
#include "read_utils.h"
#include "well_known_oids.h"

/*   EncapsulatedContentInfo ::= SEQUENCE {
 *     eContentType  OBJECT IDENTIFIER,      -- 1.3.6.1.4.1.32473.1800.3.2
 *     eContent      [0] EXPLICIT OCTET STRING }  -- the hash container */
JvtResult JvtCoreParseHashContainer(CBS encapsulatedContentInfo,
                                    AsndParsedHashContainerList* outParsedHashContainerList)
{
    if (outParsedHashContainerList == NULL)
        return jvtErrInvalidArgument;
    CBS contentType;
    CBS content;
    if (AsndParseEncapsulatedContentInfo(encapsulatedContentInfo, &contentType, &content) != asndErrOk)
        return jvtErrInvalidFormat;
    /* The type must match the whole constant byte for byte, so an identifier that is longer or
       shorter fails as well. */
    if (!CBS_mem_equal(&contentType, JvtEncapsulatedContentTypeExternalSignature,
                       sizeof(JvtEncapsulatedContentTypeExternalSignature)))
        return jvtErrInvalidFormat;
    AsndHashContainerVisitor visitor;
    /* The visitor is bound to the output list before parsing, so each parsed entry lands in that
       list. */
    if (AsndHashContainerVisitorInit(&visitor, outParsedHashContainerList) != asndErrOk)
        return jvtErrInvalidFormat;
    if (AsndParseHashContainer(content, &visitor.base) != asndErrOk)
        return jvtErrInvalidFormat;
    return jvtOk;
}
