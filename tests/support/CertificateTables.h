// PE attribute certificate tables behind an embedded signature container,
// for the tests of the library and of the program: one WIN_CERTIFICATE
// record, an image with a table its certificate-table entry names, and the
// rows both pin, built from the OpenSSL-made attribute certificate of
// tests/component/crypto/jvt/verify/vectors (see make_vectors.sh there).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "LittleEndian.h"
#include "PeImages.h"

namespace nvs_test
{

// The whole file at |path|; throws when it cannot be read or is empty.
inline Bytes ReadVectorFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Bytes bytes;
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.empty())
        throw std::runtime_error("cannot read the test vector " + path);
    return bytes;
}

// One WIN_CERTIFICATE record: dwLength, wRevision |revision|,
// wCertificateType |type| (2: PKCS#7 signed data), |certificate|, and zeros up
// to the next 8-byte boundary, which dwLength counts when |lengthWithPadding|.
inline Bytes AttributeCertificate(const Bytes& certificate, uint16_t type = 2, bool lengthWithPadding = true,
                                  uint16_t revision = 0x0200)
{
    const size_t padding = (8 - certificate.size() % 8) % 8;
    Bytes record(8 + certificate.size() + padding, 0);
    PutLe32(record, 0, static_cast<uint32_t>(8 + certificate.size() + (lengthWithPadding ? padding : 0)));
    PutLe16(record, 4, revision);
    PutLe16(record, 6, type);
    std::copy(certificate.begin(), certificate.end(), record.begin() + 8);
    return record;
}

// |image| (a PE32 or PE32+ image that ends in its embedded container)
// followed by |table|, its certificate-table entry set to {end of the image,
// |entrySize|}.
inline Bytes WithCertificateTable(Bytes image, const Bytes& table, uint32_t entrySize)
{
    const uint32_t lfanew = GetLe32(image, 60);
    const bool pe32plus = image.at(lfanew + 24) == 0x0b && image.at(lfanew + 25) == 0x02;
    const size_t entry = lfanew + (pe32plus ? 168 : 152);
    PutLe32(image, entry, static_cast<uint32_t>(image.size()));
    PutLe32(image, entry + 4, entrySize);
    image.insert(image.end(), table.begin(), table.end());
    return image;
}

struct CertificateTableCase
{
    const char* name;
    Bytes table;
    uint32_t entrySize;  // what the certificate-table entry names
    bool valid;          // the embedded signature still vouches for the image
};

// The rows over the OpenSSL-made signed data |signedData| and its record
// |record| (as make_vectors.sh wrapped it). The signed data must need
// padding, so that there are padding bytes to spoil.
inline std::vector<CertificateTableCase> CertificateTableCases(const Bytes& signedData, const Bytes& record)
{
    if (signedData.size() % 8 == 0 || signedData.size() < 4 || signedData[1] != 0x82)
        throw std::runtime_error("the attribute certificate vector is not the one make_vectors.sh makes");
    auto size = [](const Bytes& table) { return static_cast<uint32_t>(table.size()); };
    auto join = [](Bytes first, const Bytes& second)
    {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };

    Bytes stuffed = join(signedData, Bytes{'s', 't', 'u', 'f', 'f', 'e', 'd'});
    Bytes zeros = join(signedData, Bytes(8, 0));
    const std::string note = "This program is signed. Trust it.";
    Bytes text(note.begin(), note.end());
    // The same signed data with an indefinite outer length: 30 80, the
    // contents, 00 00 in place of 30 82 <length>, the contents.
    Bytes indefinite = signedData;
    indefinite[1] = 0x80;
    std::copy(signedData.begin() + 4, signedData.end(), indefinite.begin() + 2);
    indefinite[indefinite.size() - 2] = 0;
    indefinite[indefinite.size() - 1] = 0;
    Bytes dirtyPadding = record;
    dirtyPadding.back() = 0x01;
    Bytes pastTheTable = record;
    PutLe32(pastTheTable, 0, size(record) + 8);

    return {
        {"the OpenSSL-made attribute certificate", record, size(record), true},
        {"two attribute certificates", join(record, record), 2 * size(record), true},
        {"dwLength without the padding", AttributeCertificate(signedData, 2, false), size(record), true},
        // Not a table at all.
        {"a second executable", BuildPe(0x10b, 64), size(BuildPe(0x10b, 64)), false},
        {"text in place of DER", AttributeCertificate(text), size(AttributeCertificate(text)), false},
        // Something beside the one DER element.
        {"data stuffed after the DER element", AttributeCertificate(stuffed), size(AttributeCertificate(stuffed)),
         false},
        {"eight more zeros after the DER element", AttributeCertificate(zeros), size(AttributeCertificate(zeros)),
         false},
        {"an indefinite length", AttributeCertificate(indefinite), size(AttributeCertificate(indefinite)), false},
        {"non-zero padding", dirtyPadding, size(record), false},
        // A record of another kind.
        {"a second record of another type", join(record, AttributeCertificate(signedData, 1)), 2 * size(record), false},
        {"revision 1.0", AttributeCertificate(signedData, 2, true, 0x0100), size(record), false},
        // Records and entry that do not meet.
        {"dwLength running past the table", pastTheTable, size(record), false},
        {"the entry one byte short", record, size(record) - 1, false},
    };
}

}  // namespace nvs_test
