// Test-only kit, continuing the CMS fixture kit: embedded signature
// containers over any content, a small test hierarchy (root, code-signing
// leaf, CRL-signing leaf, time-stamp authority) made with the certificate
// builder, and revocation database containers whose every database is signed
// by an embedded container whose payload is a kit-made signed data under a
// CRL-signing leaf with its time-stamp token.  Linked into tests, fuzz
// targets and fixture tools, never into the program.
//
// The container frame is written here from its published layout (start tag,
// base64 header, payload, "%%"), not with the library's writer, so that the
// library's reader is checked against an independent writer.
//
// Failures (a builder or signer error) throw std::runtime_error.
#ifndef NVS_TOOLS_RDBKIT_RDBKIT_H
#define NVS_TOOLS_RDBKIT_RDBKIT_H

#include "cmskit.h"
#include "revdb_writer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nvs::rdbkit
{

using Bytes = std::vector<std::uint8_t>;
using nvs::cmskit::Identity;

// The custom certificate purpose every code-signing leaf of the kit carries
// (dotted), and its content octets.
extern const char* const kCodePurpose;  // 1.3.6.1.4.1.32473.1800.5.1
Bytes CodePurposeOid();

// CRC-32 (reflected polynomial 0xEDB88320, as zlib's crc32) of |data|.
std::uint32_t Crc32(const Bytes& data);

// An embedded signature container around |payload|: 0D 0A 3D 21, the 12-byte
// header (version 1, encoding, size, CRC-32 of the stored payload) as 16
// base64 characters, the payload as stored, "%%".
Bytes Container(const Bytes& payload, bool base64 = false);

// A test hierarchy under one root.  Every certificate is valid from 2020 to
// 2050, so the kit's signing time (cmskit::kSigningTime) lies inside.
struct Hierarchy
{
    Identity root;
    Identity codeLeaf;  // digitalSignature, codeSigning, purpose kCodePurpose
    Identity crlLeaf;   // digitalSignature and cRLSign
    Identity tsa;       // digitalSignature, timeStamping
    Bytes rootSerial;   // INTEGER contents of the root's serial number
    std::string rootName;
};

struct HierarchyPlan
{
    std::string name = "NVS test";
    Bytes rootSerial;  // empty: 10 01
    std::string curve = "GOST2012-256-A";
    bool crlLeafWithoutCrlSign = false;  // the CRL leaf's key usage lacks cRLSign
    // Purposes of the code-signing leaf; empty: kCodePurpose.
    std::vector<std::string> codePurposes;
};
Hierarchy MakeHierarchy(const HierarchyPlan& plan = {});

// One more code-signing leaf under |h|'s root, with |purposes| (dotted) and
// |serial| (INTEGER contents).
Identity IssueCodeLeaf(const Hierarchy& h, const std::vector<std::string>& purposes, const Bytes& serial,
                       const std::string& name = "NVS test code 2");

// Serial number (INTEGER contents) of a DER certificate.
Bytes SerialOf(const Bytes& certificate);

// The digest an embedded signature must carry for |content| followed by its
// container: H(content), or H(H(content) || additionalContent) when the
// verification mixes additional content in.  |content| must already have
// its PE fields as zeros when it is a PE image.
Bytes EmbeddedDigest(const Bytes& content, const Bytes* additionalContent = nullptr);

// The payload of an embedded container signing |digest| under |signer| (with
// the hierarchy's time-stamp authority); |plan| is adjusted after the kit
// filled it, for the failing variants.
Bytes EmbeddedPayload(const Bytes& digest, const Identity& signer, const Hierarchy& h);
Bytes EmbeddedPayload(const cmskit::SignedDataPlan& plan);
cmskit::SignedDataPlan EmbeddedSignedDataPlan(const Bytes& digest, const Identity& signer, const Hierarchy& h);

// |content| followed by an embedded container signing it under |signer|.
Bytes SignWithContainer(const Bytes& content, const Identity& signer, const Hierarchy& h,
                        const Bytes* additionalContent = nullptr);

// A database slice: the database followed by a container that signs it under
// |signer| (usually h.crlLeaf).
Bytes SignedSlice(const revdbwriter::Database& database, const Identity& signer, const Hierarchy& h);

// A container of one signed database for |h|'s root (hierarchy id = the root
// serial number) listing |certificates| and |signatures|.
Bytes SignedContainer(const Hierarchy& h, const std::vector<revdbwriter::RevokedCertificate>& certificates = {},
                      const std::vector<revdbwriter::RevokedSignature>& signatures = {});

}  // namespace nvs::rdbkit

#endif  // NVS_TOOLS_RDBKIT_RDBKIT_H
