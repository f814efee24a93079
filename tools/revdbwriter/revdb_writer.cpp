/*
 * Serializes revocation databases and their containers into little-endian byte layouts that tests
 * can patch. Rows are first grouped into volumes by the volumes template. CertificateSection and
 * SignatureSection then emit a volume header table followed by the row data, with each volume's
 * offset counted from the start of the section body. DatabaseBytes and ContainerBytes both write a
 * zero total size at offset 8, build a table whose offsets are precomputed from the sizes, append
 * the bodies, and patch the size last with PutU32. Every size, count and offset passes through
 * u32, so a value beyond 32 bits throws std::invalid_argument.
 */
#include "revdb_writer.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>
#include <tuple>

namespace nvs::revdbwriter
{
namespace
{

// Least significant byte first; for example 0x01020304 is written as 04 03 02 01.
void appendU32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendU64(Bytes& out, std::uint64_t value)
{
    for (int i = 0; i < 8; i++)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void append(Bytes& out, const Bytes& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Guards every count, size and offset written, so a value above 0xFFFFFFFF throws instead of being
// truncated.
std::uint32_t u32(std::size_t value)
{
    if (value > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("revocation database writer: size beyond 32 bits");
    return static_cast<std::uint32_t>(value);
}

// Groups rows by |key| into volumes: in key order when sorted (rows sorted by
// |less| inside), else in the order each key first appears.
template <typename Row, typename Key, typename KeyOf, typename Less>
std::vector<std::pair<Key, std::vector<Row>>> volumes(const std::vector<Row>& rows, Order order, KeyOf keyOf, Less less)
{
    // The linear search over existing volumes keeps them in first-appearance order, which
    // Order::AsGiven relies on.
    std::vector<std::pair<Key, std::vector<Row>>> out;
    for (const Row& row : rows)
    {
        const Key key = keyOf(row);
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& v) { return v.first == key; });
        if (it == out.end())
        {
            out.push_back({key, {}});
            // The iterator is reset after push_back because the old one was end(), which push_back
            // may also invalidate by reallocating.
            it = out.end() - 1;
        }
        it->second.push_back(row);
    }
    if (order == Order::Sorted)
    {
        // Keys are unique after grouping, so plain sort is enough for volumes; stable_sort keeps
        // duplicate rows in the order given.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& volume : out)
            std::stable_sort(volume.second.begin(), volume.second.end(), less);
    }
    return out;
}

}  // namespace

Bytes CertificateSection(const std::vector<RevokedCertificate>& rows, Order order)
{
    // One volume per serial length; within a volume, lexicographic comparison of equal-length
    // serials matches unsigned big-endian numeric order.
    const auto grouped = volumes<RevokedCertificate, std::size_t>(
        rows, order, [](const RevokedCertificate& r) { return r.serialNumber.size(); },
        [](const RevokedCertificate& a, const RevokedCertificate& b) { return a.serialNumber < b.serialNumber; });
    Bytes out;
    appendU32(out, 1);
    appendU32(out, u32(grouped.size()));
    // Row offsets are relative to the section body: 8 bytes of id and count, then 12 bytes per
    // volume header. For example, two volumes put the first row at 32, and 3 rows with 16-byte
    // serials advance the next offset by (16 + 8) * 3 = 72.
    std::size_t rowTable = 8 + 12 * grouped.size();
    for (const auto& [serialSize, volumeRows] : grouped)
    {
        appendU32(out, u32(serialSize));
        appendU32(out, u32(volumeRows.size()));
        appendU32(out, u32(rowTable));
        rowTable += (serialSize + 8) * volumeRows.size();
    }
    for (const auto& volume : grouped)
        for (const RevokedCertificate& row : volume.second)
        {
            // Rows follow in the same volume order as the headers, so the offsets computed above
            // line up with them.
            append(out, row.serialNumber);
            appendU64(out, row.revocationDate);
        }
    return out;
}

Bytes SignatureSection(const std::vector<RevokedSignature>& rows, Order order)
{
    using Key = std::tuple<std::uint32_t, std::size_t, std::size_t>;
    const auto grouped = volumes<RevokedSignature, Key>(
        rows, order,
        [](const RevokedSignature& r) {
            // Rows split into separate volumes whenever the algorithm, hash length or serial
            // length differs, even if the other two match.
            return Key{r.hashAlgorithmId, r.fileHash.size(), r.serialNumber.size()};
        },
        [](const RevokedSignature& a, const RevokedSignature& b)
        { return std::tie(a.fileHash, a.serialNumber) < std::tie(b.fileHash, b.serialNumber); });
    Bytes out;
    appendU32(out, 2);
    appendU32(out, u32(grouped.size()));
    // Signature volume headers are 20 bytes (type, hash size, serial size, count, offset). For
    // example, one volume puts its rows at 28, and 4 rows of 32-byte hashes with 2-byte serials
    // occupy (32 + 2) * 4 = 136 bytes.
    std::size_t rowTable = 8 + 20 * grouped.size();
    for (const auto& [key, volumeRows] : grouped)
    {
        const auto [type, hashSize, serialSize] = key;
        appendU32(out, type);
        appendU32(out, u32(hashSize));
        appendU32(out, u32(serialSize));
        appendU32(out, u32(volumeRows.size()));
        appendU32(out, u32(rowTable));
        rowTable += (hashSize + serialSize) * volumeRows.size();
    }
    for (const auto& volume : grouped)
        for (const RevokedSignature& row : volume.second)
        {
            append(out, row.fileHash);
            append(out, row.serialNumber);
        }
    return out;
}

Bytes DatabaseBytes(const Database& database)
{
    // The id is right-aligned in its 64-byte block, so an overlong id would make the padding size
    // below wrap.
    if (database.hierarchyId.size() > kHierarchyIdBlockSize)
        throw std::invalid_argument("revocation database writer: hierarchy id longer than 64 bytes");
    Bytes out;
    appendU32(out, kDatabaseMagic);
    appendU32(out, kFormatVersion);
    appendU32(out, 0);  // total size, filled in below
    appendU32(out, u32(database.hierarchyId.size()));
    // Zero padding goes before the id. For example, an 8-byte id gets 56 zeros, and the block
    // spans offsets 16 to 79, with issuedDate at 80.
    out.resize(out.size() + kHierarchyIdBlockSize - database.hierarchyId.size(), 0);
    append(out, database.hierarchyId);
    appendU64(out, database.issuedDate);
    appendU32(out, u32(kDatabaseHeaderSize));
    appendU32(out, u32(database.sections.size()));
    // Section bodies start after the 92-byte header, the 4-byte count and 12 bytes per entry; two
    // sections put the first body at 92 + 4 + 24 = 120.
    std::size_t offset = kDatabaseHeaderSize + 4 + 12 * database.sections.size();
    for (const Section& section : database.sections)
    {
        appendU32(out, section.id);
        appendU32(out, u32(section.body.size()));
        appendU32(out, u32(offset));
        offset += section.body.size();
    }
    for (const Section& section : database.sections)
        append(out, section.body);
    // Patched only after everything is appended, so the size covers the header, the table and all
    // bodies.
    PutU32(out, 8, u32(out.size()));
    return out;
}

Database MakeDatabase(const Bytes& hierarchyId, std::uint64_t issuedDate,
                      const std::vector<RevokedCertificate>& certificates,
                      const std::vector<RevokedSignature>& signatures, Order order)
{
    // An empty row list adds no section at all, so with neither list the section table has a count
    // of 0.
    Database database{hierarchyId, issuedDate, {}};
    if (!certificates.empty())
        database.sections.push_back({1, CertificateSection(certificates, order)});
    if (!signatures.empty())
        database.sections.push_back({2, SignatureSection(signatures, order)});
    return database;
}

Bytes Slice(const Bytes& database, const Bytes& signature)
{
    // No separator or length is inserted between the database and the signature bytes.
    Bytes out = database;
    append(out, signature);
    return out;
}

Bytes ContainerBytes(const std::vector<Bytes>& slices)
{
    Bytes out;
    appendU32(out, kContainerMagic);
    appendU32(out, kFormatVersion);
    appendU32(out, 0);  // total size, filled in below
    appendU32(out, u32(kContainerHeaderSize));
    appendU32(out, u32(slices.size()));
    // For example, two slices put the first one at 16 + 4 + 16 = 36.
    std::size_t offset = kContainerHeaderSize + 4 + 8 * slices.size();
    for (const Bytes& slice : slices)
    {
        appendU32(out, u32(slice.size()));
        appendU32(out, u32(offset));
        offset += slice.size();
    }
    for (const Bytes& slice : slices)
        append(out, slice);
    PutU32(out, 8, u32(out.size()));
    return out;
}

void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    // The check is written as two tests so that a large offset cannot overflow offset + 4; an
    // offset within 3 bytes of the end fails as well.
    if (offset > bytes.size() || bytes.size() - offset < 4)
        throw std::out_of_range("revocation database writer: field past the end");
    for (int i = 0; i < 4; i++)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const Bytes& bytes, std::size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < 4)
        throw std::out_of_range("revocation database writer: field past the end");
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

}  // namespace nvs::revdbwriter
