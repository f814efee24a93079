// Test-only writer of revocation database containers ("CBDN") and the
// databases ("BDRN") they carry, from a description. Linked into tests, fuzz
// targets and fixture tools, never into the program: the library only reads
// these formats.
//
// Layout it writes (all integers little-endian), so that tests can patch a
// field at a known offset:
//   database:  the 92-byte header, the section table at 92 (count, then
//              12-byte entries), then the section bodies back to back in the
//              order given;
//   section 1: id, volume count, 12-byte volume headers, then each volume's
//              rows in volume order;
//   section 2: id, volume count, 20-byte volume headers, then the rows;
//   container: the 16-byte header, the slice table at 16 (count, then 8-byte
//              entries), then the slices back to back.
// The embedded signature container that signs a database is not made here:
// a slice is the database followed by whatever signature bytes are given.
#ifndef NVS_TOOLS_REVDBWRITER_REVDB_WRITER_H
#define NVS_TOOLS_REVDBWRITER_REVDB_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nvs::revdbwriter
{

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kContainerMagic = 0x4E444243;  // "CBDN"
constexpr std::uint32_t kDatabaseMagic = 0x4E524442;   // "BDRN"
constexpr std::uint32_t kFormatVersion = 0x00010000;
constexpr std::size_t kContainerHeaderSize = 16;
constexpr std::size_t kDatabaseHeaderSize = 92;
constexpr std::size_t kHierarchyIdBlockSize = 64;

struct RevokedCertificate
{
    Bytes serialNumber;
    std::uint64_t revocationDate = 0;
};

struct RevokedSignature
{
    std::uint32_t hashAlgorithmId = 1;
    Bytes fileHash;
    Bytes serialNumber;
};

// Sorted: volumes and rows in the order the lookups rely on. AsGiven: volumes
// in the order their first row appears, rows in the order given.
enum class Order
{
    Sorted,
    AsGiven
};

// Section bodies. Rows are grouped into one volume per serial number size
// (certificates) or per (hash algorithm, hash size, serial number size)
// (signatures).
Bytes CertificateSection(const std::vector<RevokedCertificate>& rows, Order order = Order::Sorted);
Bytes SignatureSection(const std::vector<RevokedSignature>& rows, Order order = Order::Sorted);

struct Section
{
    std::uint32_t id;
    Bytes body;
};

struct Database
{
    Bytes hierarchyId;  // at most 64 bytes; written right-aligned in its block
    std::uint64_t issuedDate = 0;
    std::vector<Section> sections;  // written in this order
};

// The database bytes; its total size field counts exactly these bytes.
// Throws std::invalid_argument for a hierarchy id longer than 64 bytes.
Bytes DatabaseBytes(const Database& database);

// A database with section 1 (when |certificates| is not empty) and section 2
// (when |signatures| is not empty), in that order.
Database MakeDatabase(const Bytes& hierarchyId, std::uint64_t issuedDate,
                      const std::vector<RevokedCertificate>& certificates,
                      const std::vector<RevokedSignature>& signatures, Order order = Order::Sorted);

// A slice: the database followed by the bytes of its embedded signature.
Bytes Slice(const Bytes& database, const Bytes& signature = {});

// A container of |slices| in the order given.
Bytes ContainerBytes(const std::vector<Bytes>& slices);

// Little-endian field access for tests that break a layout on purpose.
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t GetU32(const Bytes& bytes, std::size_t offset);

}  // namespace nvs::revdbwriter

#endif  // NVS_TOOLS_REVDBWRITER_REVDB_WRITER_H
