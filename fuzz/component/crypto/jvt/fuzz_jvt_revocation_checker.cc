// The revocation database container through the revocation checker: the
// container loader, hierarchy ids, root matching and each database's
// embedded-signature verification, as verifier creation drives them.
//
// Input: u16 little-endian root size, the root certificate (DER), then the
// container. Seeds carry kit-made roots and signed containers
// (tools/rdbkit/make_seeds.cpp).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jvt.h"
#include "jvt_rdb.h"
#include "jvt_verification.h"

namespace {

struct Library {
    Library() { JvtInitializeLibrary(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Library library;
    if (size < 2)
        return 0;
    size_t rootSize = data[0] | (size_t(data[1]) << 8);
    if (rootSize > size - 2)
        return 0;
    // Copies, so that any read past either part is caught.
    std::vector<uint8_t> root(data + 2, data + 2 + rootSize);
    std::vector<uint8_t> container(data + 2 + rootSize, data + size);
    JvtTrustedRoot trusted{root.data(), root.size()};

    JvtVerifier* verifier = nullptr;
    JvtResult result = JvtCreateVerifier(&trusted, 1, container.empty() ? nullptr : container.data(), container.size(),
                                         &verifier);
    if (result == jvtOk) {
        if (verifier == nullptr)
            __builtin_trap();
        // A verifier with a database must answer lookups for its root.
        const JvtRevocationChecker* checker = verifier->revocationChecker;
        CBS serial, digest;
        static const uint8_t kSerial[] = {0x20, 0x01};
        static const uint8_t kDigest[32] = {1};
        CBS_init(&serial, kSerial, sizeof(kSerial));
        CBS_init(&digest, kDigest, sizeof(kDigest));
        JvtSignatureVerificationResultFlags flags = 0;
        CBS rootSerial;
        // The root's serial is what the databases are keyed by; an unknown
        // one must be refused, never crash.
        CBS_init(&rootSerial, kSerial, sizeof(kSerial));
        checker->vtbl->CheckCertificateRevocation(checker, &rootSerial, &serial, 0, &flags);
        checker->vtbl->CheckSignatureRevocation(checker, &rootSerial, &serial, jvtGost3411_2012_256, &digest, &flags);
        if (JvtDeleteVerifier(verifier) != jvtOk)
            __builtin_trap();
    } else if (verifier != nullptr) {
        __builtin_trap();
    }
    return 0;
}
