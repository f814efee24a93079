// Hash-catalog loading: the CMS parse, the advanced controller's
// verification, the hash container and the catalog record, then lookups.
// The buffer and the callback loaders must agree.
//
// Input: u16 little-endian root size, the root certificate (DER), then the
// catalog body. Seeds carry kit-made roots and catalogs
// (make_root_prefixed_seeds.cc).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jvt.h"
#include "jvt_parsed_hash_container.h"
#include "jvt_verification.h"
#include "nvs_fuzz.h"

namespace
{

struct Source
{
    const std::vector<uint8_t>* bytes;
    uint32_t chunk;
};

JvtResult ReadChunked(void* context, file_pos_t offset, uint8_t* buffer, uint32_t size, uint32_t* bytesRead)
{
    const Source* source = static_cast<const Source*>(context);
    *bytesRead = uint32_t(nvs_fuzz::CopyAt(source->bytes->data(), source->bytes->size(), offset, buffer,
                                           size < source->chunk ? size : source->chunk));
    return jvtOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nvs_fuzz::Once([] { return JvtInitializeLibrary() == jvtOk; });
    nvs_fuzz::Input input(data, size);
    size_t rootSize = 0;
    std::vector<uint8_t> root;
    if (!input.takeU16Le(&rootSize) || !input.takeCopy(rootSize, &root))
        return 0;
    std::vector<uint8_t> body = input.restCopy();
    JvtTrustedRoot trusted{root.data(), root.size()};
    JvtVerifier* verifier = nullptr;
    if (JvtCreateVerifier(&trusted, 1, nullptr, 0, &verifier) != jvtOk)
        return 0;

    JvtResult byBuffer = JvtLoadSignaturesCatalogByBuffer(verifier, body.data(), body.size());
    size_t attached = verifier->hashCatalogsList->hashCatalogItemsSize;
    nvs_fuzz::checkEqual(byBuffer == jvtOk, attached == 1, "catalog loaded and one catalog attached");

    Source source{&body, uint32_t(body.size() % 7 + 1)};
    JvtResult byCallback = JvtLoadSignaturesCatalogByCallback(verifier, ReadChunked, &source);
    if (!body.empty())
        nvs_fuzz::checkEqual(byCallback, byBuffer, "catalog loaded by callback and by buffer");

    // Look every listed digest up; each lookup must end in a verdict.
    const JvtHashCatalogsList* catalogs = verifier->hashCatalogsList;
    for (size_t k = 0; k < catalogs->hashCatalogItemsSize; ++k)
    {
        const JvtHashCatalog* catalog = catalogs->hashCatalogItems[k];
        for (size_t c = 0; c < catalog->hashContainerItemsSize; ++c)
        {
            const JvtHashContainer* container = &catalog->hashContainerItems[c];
            for (size_t i = 0; i < container->hashItemsSize && i < 4; ++i)
            {
                const JvtConstBlob& digest = container->hashItems[i].digest;
                JvtResult r =
                    JvtVerifyHash(verifier, jvtGost3411_2012_256, digest.data, digest.size, nullptr, 0, nullptr);
                nvs_fuzz::check(r == jvtOk || r == jvtErrUntrusted || r == jvtErrInvalidArgument);
            }
        }
    }
    nvs_fuzz::check(JvtDeleteVerifier(verifier) == jvtOk);
    return 0;
}
