// CMS structure parsers on arbitrary bytes. The first byte (modulo 10)
// picks where the rest goes:
//   0 ContentInfo, then everything inside it as a catalog check would read
//     it (signed data, signer infos, attribute sets, the counter-signature
//     tokens in them, the encapsulated content as hash container, embedded
//     content and TSTInfo), two levels deep;
//   1 SignedData and what it holds;  2 SET OF SignedData;  3 SignerInfo;
//   4 a [0] attribute set;  5 TSTInfo, visitor and record;  6 hash container,
//   tree and visitor;  7 embedded-signature content;
//   8 EncapsulatedContentInfo;  9 Accuracy and MessageImprint readers.
// Besides surviving, every view handed out must lie inside the input, the
// tree must hold exactly what the visitor saw, and the flat TSTInfo record
// must agree with the visitor.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "attributes_parser.h"
#include "hash_container_parser.h"
#include "hash_container_visitor.h"
#include "jvt_embedded_signature_encapsulated_content_parser.h"
#include "nvs_fuzz.h"
#include "parsed_hash_container.h"
#include "parsed_timestamp_token_info.h"
#include "read_utils.h"
#include "signed_data_parser.h"
#include "signer_info_parser.h"
#include "timestamp_token_info_parser.h"

namespace
{

using nvs_fuzz::check;

// These point at the copy made in the entry point, not at the fuzzer's buffer. Any view into other
// memory therefore fails the bounds check.
const uint8_t* g_input;
size_t g_inputSize;

// A view is empty or lies wholly inside the input.
void inside(const CBS* view)
{
    check(view != nullptr);
    nvs_fuzz::checkInside(g_input, g_inputSize, CBS_data(view), CBS_len(view), "view handed out");
}

// An algorithm identifier carries two views, the OID and the parameters, and both are checked.
void insideAlgorithm(const AsndAlgorithmIdentifier* algorithm)
{
    inside(&algorithm->algorithmOid);
    inside(&algorithm->algorithmParameters);
}

// Forward declarations are needed because the walk is recursive. Attribute values lead back to
// content infos, then to signed data, signer infos and attributes again.
void walkContentInfo(CBS input, int depth);
void walkSignedData(CBS input, int depth);

// ---- Attribute sets: counter-signature tokens are content infos ----------

struct AttributeWalker
{
    // `base` is the first member, so the interface pointer a callback receives can be cast back to
    // the walker to reach `depth`. Every walker and checker below relies on this layout.
    AsndAttributesVisitorInterface base;
    // Counts how many content infos deep the walk is. walkContentInfo gives up once this exceeds
    // 2.
    int depth;
};

// Treats every attribute as if it might hold counter-signature tokens, whatever its type. Values
// that are not a SET are skipped, and an element that fails to read ends the loop. It always
// returns OK, so the parser goes on to the next attribute.
AsndResult OnAttribute(AsndAttributesVisitorInterface* visitor, CBS* type, CBS* values)
{
    inside(type);
    inside(values);
    // Works on a copy so the view handed in by the parser is not advanced.
    CBS set = *values;
    CBS elements;
    if (CBS_get_asn1(&set, &elements, CBS_ASN1_SET))
        while (CBS_len(&elements) != 0)
        {
            CBS element;
            if (!CBS_get_any_asn1_element(&elements, &element, nullptr, nullptr))
                break;
            // The walk goes one level deeper here. A token in a signer info of a top-level content
            // info is walked at 1. A token inside that token is walked at 2. One more level
            // reaches 3 and is refused.
            walkContentInfo(element, reinterpret_cast<AttributeWalker*>(visitor)->depth + 1);
        }
    return asndErrOk;
}

// The vtable holds a single entry, the attribute callback.
const AsndAttributesVisitorVtbl kAttributeWalker = {OnAttribute};

// The parse result is ignored. Only the bounds checks and the recursion matter here.
void walkAttributes(CBS input, AsndTag tag, int depth)
{
    // Attaches the vtable to the interface, which sits at the front of the walker.
    AttributeWalker walker = {{&kAttributeWalker}, depth};
    AsndParseAttributes(input, tag, &walker.base);
}

// ---- SignerInfo ------------------------------------------------------------

struct SignerInfoWalker
{
    AsndSignerInfoVisitorInterface base;
    int depth;
};

// Recovers the walker's depth from the interface pointer, using the first-member layout.
int depthOf(AsndSignerInfoVisitorInterface* visitor)
{
    return reinterpret_cast<SignerInfoWalker*>(visitor)->depth;
}

// The lambdas capture nothing, so each converts to a plain function pointer. Which callback each
// one fills is set by its position alone. The [0] and [1] attribute entries walk their sets at the
// signer info's own depth, not one deeper.
const AsndSignerInfoVisitorVtbl kSignerInfoWalker = {
    [](AsndSignerInfoVisitorInterface*, uint64_t) { return asndErrOk; },
    [](AsndSignerInfoVisitorInterface*, CBS* issuer, CBS* serial)
    {
        inside(issuer);
        inside(serial);
        return asndErrOk;
    },
    [](AsndSignerInfoVisitorInterface*, CBS* id)
    {
        inside(id);
        return asndErrOk;
    },
    [](AsndSignerInfoVisitorInterface*, const AsndAlgorithmIdentifier* a)
    {
        insideAlgorithm(a);
        return asndErrOk;
    },
    [](AsndSignerInfoVisitorInterface* v, CBS* element)
    {
        inside(element);
        walkAttributes(*element, AsndConstructContextSpecificTag(0), depthOf(v));
        return asndErrOk;
    },
    [](AsndSignerInfoVisitorInterface*, const AsndAlgorithmIdentifier* a)
    {
        insideAlgorithm(a);
        return asndErrOk;
    },
    [](AsndSignerInfoVisitorInterface*, CBS* signature)
    {
        inside(signature);
        return asndErrOk;
    },
    [](AsndSignerInfoVisitorInterface* v, CBS* element)
    {
        inside(element);
        walkAttributes(*element, AsndConstructContextSpecificTag(1), depthOf(v));
        return asndErrOk;
    },
};

// The result is ignored. Views are checked inside the callbacks as the parser reports them.
void walkSignerInfo(CBS input, int depth)
{
    SignerInfoWalker walker = {{&kSignerInfoWalker}, depth};
    AsndParseSignerInfo(input, &walker.base);
}

// ---- TSTInfo ---------------------------------------------------------------

struct TstInfoChecker
{
    AsndTimestampTokenInfoVisitorInterface base;
    // Set once any extension is reported as critical. walkTstInfo compares it with what the flat
    // record returns.
    bool critical;
};

// The entries are positional, like the signer-info table. Accuracy and ordering get range checks,
// and every reported view gets a bounds check.
const AsndTimestampTokenInfoVisitorVtbl kTstInfoChecker = {
    [](AsndTimestampTokenInfoVisitorInterface*, uint64_t) { return asndErrOk; },
    [](AsndTimestampTokenInfoVisitorInterface*, CBS* p)
    {
        inside(p);
        return asndErrOk;
    },
    [](AsndTimestampTokenInfoVisitorInterface*, const AsndAlgorithmIdentifier* a, CBS* m)
    {
        insideAlgorithm(a);
        inside(m);
        return asndErrOk;
    },
    [](AsndTimestampTokenInfoVisitorInterface*, CBS* s)
    {
        inside(s);
        return asndErrOk;
    },
    [](AsndTimestampTokenInfoVisitorInterface*, der_time_t) { return asndErrOk; },
    [](AsndTimestampTokenInfoVisitorInterface*, const AsndAccuracy* a)
    {
        // Milliseconds and microseconds must each be in 0..999.
        check(a->millis <= 999 && a->micros <= 999);
        return asndErrOk;
    },
    [](AsndTimestampTokenInfoVisitorInterface*, int o)
    {
        // Ordering must arrive as exactly 0 or 1, not as any other nonzero value.
        check(o == 0 || o == 1);
        return asndErrOk;
    },
    [](AsndTimestampTokenInfoVisitorInterface*, CBS* n)
    {
        inside(n);
        return asndErrOk;
    },
    [](AsndTimestampTokenInfoVisitorInterface*, CBS* t)
    {
        inside(t);
        return asndErrOk;
    },
    [](AsndTimestampTokenInfoVisitorInterface* v, CBS* oid, int critical, CBS* value)
    {
        inside(oid);
        inside(value);
        // The flag is only ever set and never cleared, so a single critical extension anywhere is
        // enough.
        if (critical)
            reinterpret_cast<TstInfoChecker*>(v)->critical = true;
        return asndErrOk;
    },
};

// Parses the same TSTInfo twice, once through the checking visitor and once into the flat record,
// then compares the two outcomes.
void walkTstInfo(CBS input)
{
    TstInfoChecker checker = {{&kTstInfoChecker}, false};
    const AsndResult visited = AsndParseTimestampTokenInfo(input, &checker.base);
    AsndParsedTimestampTokenInfo info;
    AsndParsedTimestampTokenInfoInit(&info);
    const AsndResult prepared = AsndPrepareParsedTimestampTokenInfo(input, &info);
    // When the visitor fails, the record must fail with the same code or with NotSupported. When
    // the visitor succeeds, the record must return NotSupported exactly if a critical extension
    // was seen. For example, a well-formed TSTInfo with one critical extension gives visitor OK,
    // the flag set, and record NotSupported.
    if (visited != asndErrOk)
        check(prepared == visited || prepared == asndErrNotSupported);
    else
        nvs_fuzz::checkEqual(prepared, checker.critical ? asndErrNotSupported : asndErrOk,
                             "TSTInfo record against its visitor");
    // The record's fields are checked only when it was filled successfully.
    if (prepared == asndErrOk)
    {
        inside(&info.policy);
        inside(&info.hashedMessage);
        inside(&info.serialNumber);
        inside(&info.nonce);
        inside(&info.tsa);
        // The record stores ordering as an unsigned value no greater than 1.
        check(info.ordering <= 1);
    }
}

// ---- Hash container ---------------------------------------------------------

struct Counter
{
    AsndHashContainerVisitorInterface base;
    // Tallies of the containers, digests and attributes the visitor reported.
    size_t containers, digests, attributes;
};

// Each callback checks its views and bumps its tally. The totals are later compared with the tree
// built from the same input.
const AsndHashContainerVisitorVtbl kCounter = {
    [](AsndHashContainerVisitorInterface* v, const AsndAlgorithmIdentifier* a)
    {
        insideAlgorithm(a);
        reinterpret_cast<Counter*>(v)->containers++;
        return asndErrOk;
    },
    [](AsndHashContainerVisitorInterface* v, CBS* d)
    {
        inside(d);
        reinterpret_cast<Counter*>(v)->digests++;
        return asndErrOk;
    },
    [](AsndHashContainerVisitorInterface* v, CBS* type, CBS* values)
    {
        inside(type);
        inside(values);
        reinterpret_cast<Counter*>(v)->attributes++;
        return asndErrOk;
    },
};

// Runs one parse through the counter and a second through the library's tree-building visitor.
// Both must give the same result, and the tree must hold exactly what was counted.
void walkHashContainer(CBS input)
{
    Counter counter = {{&kCounter}, 0, 0, 0};
    const AsndResult counted = AsndParseHashContainer(input, &counter.base);

    AsndParsedHashContainerList list;
    AsndParsedHashContainerListInit(&list);
    AsndHashContainerVisitor visitor;
    // Initialising the visitor on an empty list must succeed for any input.
    check(AsndHashContainerVisitorInit(&visitor, &list) == asndErrOk);
    // Parses the same input again, this time into the tree.
    const AsndResult built = AsndParseHashContainer(input, &visitor.base);
    nvs_fuzz::checkEqual(built, counted, "hash container into the tree and through the counter");
    // Whatever was reported before a failure is in the tree too.
    size_t digests = 0, attributes = 0;
    // Walks the tree's three levels (containers, then hash items, then attributes), checking every
    // view and counting as it goes.
    for (size_t i = 0; i < list.hashContainerItemsSize; i++)
    {
        const AsndParsedHashContainer* container = list.hashContainerItems[i];
        insideAlgorithm(&container->digestAlgorithm);
        for (size_t j = 0; j < container->hashItemsSize; j++)
        {
            const AsndParsedHashItem* item = container->hashItems[j];
            inside(&item->digest);
            digests++;
            for (size_t k = 0; k < item->attributesSize; k++)
            {
                inside(&item->attributes[k]->attrType);
                inside(&item->attributes[k]->attrValues);
                attributes++;
            }
        }
    }
    // Container counts are compared directly. Digests and attributes use the totals summed above.
    nvs_fuzz::checkEqual(list.hashContainerItemsSize, counter.containers, "containers in the tree and counted");
    nvs_fuzz::checkEqual(digests, counter.digests, "digests in the tree and counted");
    nvs_fuzz::checkEqual(attributes, counter.attributes, "attributes in the tree and counted");
    AsndParsedHashContainerListClean(&list);
    // Cleanup must leave the list empty, with a null array and a zero count.
    check(list.hashContainerItems == nullptr && list.hashContainerItemsSize == 0);
}

// The three outputs are only checked on success, since nothing says they are filled after a
// failure.
void walkEmbeddedContent(CBS input)
{
    AsndAlgorithmIdentifier algorithm;
    CBS digest;
    CBS attributes;
    if (AsndParseJvtEmbeddedSignatureEncapsulatedContent(input, &algorithm, &digest, &attributes) == asndErrOk)
    {
        insideAlgorithm(&algorithm);
        inside(&digest);
        inside(&attributes);
    }
}

// The eContent is tried as every content this library reads.
void walkEncapsulatedContentInfo(CBS input)
{
    CBS type;
    CBS content;
    // Nothing is walked unless the wrapper itself parses.
    if (AsndParseEncapsulatedContentInfo(input, &type, &content) != asndErrOk)
        return;
    inside(&type);
    inside(&content);
    // The content is fed to three unrelated readers in turn. Most inputs fail all but one, and
    // each reader's outcome is independent of the others.
    walkHashContainer(content);
    walkEmbeddedContent(content);
    walkTstInfo(content);
}

// ---- SignedData -------------------------------------------------------------

struct SignedDataWalker
{
    AsndSignedDataVisitorInterface base;
    int depth;
};

int depthOf(AsndSignedDataVisitorInterface* visitor)
{
    return reinterpret_cast<SignedDataWalker*>(visitor)->depth;
}

// Six positional entries. The encapsulated content info and each signer info are walked further.
// The other views are only bounds-checked.
const AsndSignedDataVisitorVtbl kSignedDataWalker = {
    [](AsndSignedDataVisitorInterface*, uint64_t) { return asndErrOk; },
    [](AsndSignedDataVisitorInterface*, const AsndAlgorithmIdentifier* a)
    {
        insideAlgorithm(a);
        return asndErrOk;
    },
    [](AsndSignedDataVisitorInterface*, CBS* e)
    {
        inside(e);
        // Leads to the hash-container, embedded-content and TSTInfo readers, none of which recurse
        // back into content infos.
        walkEncapsulatedContentInfo(*e);
        return asndErrOk;
    },
    [](AsndSignedDataVisitorInterface*, CBS* e)
    {
        inside(e);
        return asndErrOk;
    },
    [](AsndSignedDataVisitorInterface*, CBS* e)
    {
        inside(e);
        return asndErrOk;
    },
    [](AsndSignedDataVisitorInterface* v, CBS* e)
    {
        inside(e);
        // A signer info stays at its signed data's depth. Only attribute values step deeper.
        walkSignerInfo(*e, depthOf(v));
        return asndErrOk;
    },
};

// The result is ignored. Views are checked inside the callbacks.
void walkSignedData(CBS input, int depth)
{
    SignedDataWalker walker = {{&kSignedDataWalker}, depth};
    AsndParseSignedData(input, &walker.base);
}

// The entry into the recursion, whether called from the top level or from an attribute value.
void walkContentInfo(CBS input, int depth)
{
    // A token inside a token inside a catalog is as deep as anything goes.
    if (depth > 2)
        return;
    CBS type;
    CBS content;
    if (AsndParseContentInfo(input, &type, &content) != asndErrOk)
        return;
    inside(&type);
    inside(&content);
    // The content is always tried as signed data, whatever its type OID says. The type is only
    // bounds-checked.
    walkSignedData(content, depth);
}

// Each signed data in the set is walked from depth 0, so this walker needs no depth field.
const AsndSignedDataSetVisitorVtbl kSignedDataSetWalker = {
    [](AsndSignedDataSetVisitorInterface*, CBS* e)
    {
        inside(e);
        walkSignedData(*e, 0);
        return asndErrOk;
    },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the parsed bytes, so that any read past them shows.
    nvs_fuzz::Input in(data, size);
    // The first byte picks the parser and is not part of the DER handed to it.
    uint8_t selector = 0;
    // An empty input has no selector, so there is nothing to run.
    if (!in.takeByte(&selector))
        return 0;
    // From here on, every view is judged against the copy, not against `data`.
    const std::vector<uint8_t> bytes = in.restCopy();
    g_input = bytes.data();
    g_inputSize = bytes.size();
    CBS input;
    CBS_init(&input, bytes.data(), bytes.size());
    // Only the selector's remainder by ten counts. For example, 29 and 9 both run the Accuracy and
    // MessageImprint readers.
    switch (selector % 10)
    {
    case 0:
        walkContentInfo(input, 0);
        break;
    case 1:
        walkSignedData(input, 0);
        break;
    case 2:
    {
        // A bare interface is enough here because the set callback carries no state.
        AsndSignedDataSetVisitorInterface walker = {&kSignedDataSetWalker};
        AsndParseSignedDataSet(input, &walker);
        break;
    }
    case 3:
        walkSignerInfo(input, 0);
        break;
    case 4:
        walkAttributes(input, AsndConstructContextSpecificTag(0), 0);
        break;
    case 5:
        walkTstInfo(input);
        break;
    case 6:
        walkHashContainer(input);
        break;
    case 7:
        walkEmbeddedContent(input);
        break;
    case 8:
        walkEncapsulatedContentInfo(input);
        break;
    case 9:
    {
        // Both readers share one cursor. MessageImprint is read from wherever the Accuracy read
        // left it, matching a seed that places an Accuracy directly before an imprint.
        CBS cursor = input;
        AsndAccuracy accuracy;
        if (AsndReadAccuracy(&cursor, &accuracy) == asndErrOk)
            check(accuracy.millis <= 999 && accuracy.micros <= 999);
        AsndAlgorithmIdentifier algorithm;
        CBS hashedMessage;
        if (AsndReadMessageImprint(&cursor, &algorithm, &hashedMessage) == asndErrOk)
        {
            insideAlgorithm(&algorithm);
            inside(&hashedMessage);
        }
        break;
    }
    }
    return 0;
}
