// The signed-data object parser on arbitrary bytes: the input is one
// SignedData element. Whatever the input, the parse must not read outside
// it, must leave every view inside it, and must release everything it built
// (LeakSanitizer) whether it succeeds or fails. On success the time-stamp
// token of every signer info is parsed the same way, and the encapsulated
// content is tried as a catalog's hash container.
#include <cstddef>
#include <cstdint>

#include "jvt_parsed_hash_container.h"
#include "jvt_parsed_objects.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;

// Records the bounds of the buffer the parser was given, so that every view can be checked against
// them. The input is not copied.
struct Input
{
    const uint8_t* data;
    size_t size;

    // Traps when the view's bytes do not lie within [data, data + size). Every CBS the parse hands
    // back is checked this way.
    void within(const CBS& view) const
    {
        nvs_fuzz::checkInside(data, size, CBS_data(&view), CBS_len(&view), "view of the parsed signed data");
    }
};

// Walks an attribute list and each attribute's value list, checking every view against the input.
// It also checks that the walked counts equal JvtListGetSize, so an iteration that disagrees with
// the recorded size traps.
void checkAttributes(const Input& input, const JvtParsedAttributes& attributes)
{
    // The list must exist even for a signer whose attributes are absent. The size check after the
    // signed attributes depends on this.
    check(attributes.parsedAttributes != nullptr);
    const JvtList* list = attributes.parsedAttributes;
    size_t count = 0;
    for (JvtListIterator it = JvtListGetBegin(list); it != JvtListGetEnd(list); it = JvtListIteratorGetNext(it))
    {
        const auto* attribute = static_cast<const JvtParsedAttribute*>(JvtListIteratorGetItem(it));
        input.within(attribute->attributeType);
        const JvtList* values = attribute->attributeValues;
        size_t valueCount = 0;
        for (JvtListIterator v = JvtListGetBegin(values); v != JvtListGetEnd(values); v = JvtListIteratorGetNext(v))
        {
            input.within(*static_cast<const CBS*>(JvtListIteratorGetItem(v)));
            ++valueCount;
        }
        nvs_fuzz::checkEqual(valueCount, JvtListGetSize(values), "attribute values walked and listed");
        ++count;
    }
    nvs_fuzz::checkEqual(count, JvtListGetSize(list), "attributes walked and listed");
}

// Checks every view of one parsed SignedData, then parses each top-level signer's time-stamp token
// and recurses into it. Depth 0 is the outer object and depth 1 a token, so nesting stops after
// one level.
void checkSignedData(const Input& input, const JvtParsedSignedData& signedData, int depth)
{
    input.within(signedData.encapContentInfo);
    for (JvtListIterator it = JvtListGetBegin(signedData.digestAlgorithms);
         it != JvtListGetEnd(signedData.digestAlgorithms); it = JvtListIteratorGetNext(it))
        input.within(static_cast<const AsndAlgorithmIdentifier*>(JvtListIteratorGetItem(it))->algorithmOid);
    for (JvtListIterator it = JvtListGetBegin(signedData.certificates); it != JvtListGetEnd(signedData.certificates);
         it = JvtListIteratorGetNext(it))
        input.within(static_cast<const AsndParsedCertificate*>(JvtListIteratorGetItem(it))->tbsCertificateBody);

    for (JvtListIterator it = JvtListGetBegin(signedData.signerInfos); it != JvtListGetEnd(signedData.signerInfos);
         it = JvtListIteratorGetNext(it))
    {
        const auto* signer = static_cast<const JvtParsedSignerInfo*>(JvtListIteratorGetItem(it));
        input.within(signer->subjectKeyIdentifier);
        input.within(signer->signature);
        input.within(signer->signedAttrs);
        input.within(signer->unsignedAttrs);
        checkAttributes(input, signer->parsedSignedAttrs);
        checkAttributes(input, signer->parsedUnsignedAttrs);
        // A signer without signed attributes has none parsed.
        if (CBS_len(&signer->signedAttrs) == 0)
            check(JvtListGetSize(signer->parsedSignedAttrs.parsedAttributes) == 0);

        // The token, if any, is found among the unsigned attributes. A null result means the
        // signer carries none.
        const CBS* token = LocateCounterSignatureAttribute(&signer->parsedUnsignedAttrs);
        // Tokens found inside a token (depth 1) are not parsed, which bounds the recursion.
        if (token == nullptr || depth > 0)
            continue;
        input.within(*token);
        JvtParsedSignedData* timestamp = nullptr;
        // A failed allocation of the token object is skipped rather than trapped.
        if (JvtParsedSignedData_Create(&timestamp) != jvtOk)
            continue;
        const JvtResult result = ParseCounterSignatureSignedData(token, timestamp);
        // Like the outer parse, a token may only parse or be refused as invalid format; any other
        // code traps.
        check(result == jvtOk || result == jvtErrInvalidFormat);
        if (result == jvtOk)
            checkSignedData(input, *timestamp, depth + 1);
        // Released on both paths so LeakSanitizer sees what a failed or successful token parse
        // built.
        JvtParsedSignedData_Destroy(timestamp);
    }

    AsndParsedHashContainerList list;
    AsndParsedHashContainerListInit(&list);
    // The encapsulated content is tried as a catalog's hash container. Refusal as invalid format
    // is allowed, since the input need not be a catalog.
    const JvtResult result = JvtCoreParseHashContainer(signedData.encapContentInfo, &list);
    check(result == jvtOk || result == jvtErrInvalidFormat);
    if (result == jvtOk)
    {
        // Every digest of every container item must lie inside the input.
        for (size_t c = 0; c < list.hashContainerItemsSize; ++c)
            for (size_t i = 0; i < list.hashContainerItems[c]->hashItemsSize; ++i)
                input.within(list.hashContainerItems[c]->hashItems[i]->digest);
    }
    // Cleaned whatever the result, so anything a failed parse left in the list is released too.
    AsndParsedHashContainerListClean(&list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Input input{data, size};
    JvtParsedSignedData* signedData = nullptr;
    check(JvtParsedSignedData_Create(&signedData) == jvtOk);
    // The whole input is one element; nothing is split off before parsing.
    const JvtResult result = JvtParseSignedData(AsndMakeCbs(data, size), signedData);
    check(result == jvtOk || result == jvtErrInvalidFormat);
    if (result == jvtOk)
        checkSignedData(input, *signedData, 0);
    // Destroyed whether the parse succeeded or failed.
    JvtParsedSignedData_Destroy(signedData);
    return 0;
}
