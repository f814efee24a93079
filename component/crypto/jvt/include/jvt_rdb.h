/*
 * Revocation databases of the container-signature library: the database
 * container ("CBDN") and the databases ("BDRN") it carries, their loaders,
 * lookups and enumeration.
 *
 * All integers of both formats are unsigned little-endian. Container layout
 * (offsets from its first byte):
 *
 *   0   u32 magic            0x4E444243, "CBDN"
 *   4   u32 format version   ContainerFormatVersion100
 *   8   u32 total size       at most the buffer; every later read stays below it
 *   12  u32 slice table offset   at least 16
 *   T   u32 slice count, then count entries {u32 size, u32 offset}
 *
 * Slices start at or after the end of the table, each at or after the end of
 * the one before, and end within the total size. A slice is one database
 * followed by the embedded signature container that signs it.
 *
 * Database layout (offsets from its first byte):
 *
 *   0   u32 magic            0x4E524442, "BDRN"
 *   4   u32 format version   DatabaseFormatVersion100
 *   8   u32 total size       at most the slice; every later read stays below it
 *   12  u32 hierarchy id size    at most 64
 *   16  64-byte block        the hierarchy id in its last |size| bytes
 *   80  u64 issued date      JvtDatetime
 *   88  u32 section table offset at least 92
 *   S   u32 section count, then count entries {u32 id, u32 size, u32 offset}
 *
 * Sections follow the same placement rule as slices. Section 1 holds revoked
 * certificates, section 2 revoked signatures; other ids are skipped.
 *
 *   Section 1: u32 id (1), u32 volume count, then count headers
 *     {u32 serial number size, u32 row count, u32 row table offset};
 *     rows {serial number, u64 revocation date}.
 *   Section 2: u32 id (2), u32 volume count, then count headers
 *     {u32 file hash type, u32 file hash size, u32 serial number size,
 *      u32 row count, u32 row table offset};
 *     rows {file hash, serial number}, packed.
 *
 * Row table offsets count from the section's first byte. The lookups scan in
 * stored order and stop at the first larger entry, so a database must keep
 * its known sections in ascending id, certificate volumes in ascending serial
 * number size, signature volumes in ascending (type, hash size, serial
 * number size) and the rows of each volume in ascending byte order (hash
 * first, then serial number). A database that breaks any of these orders
 * would hide revoked entries from the lookups, so the loader refuses it as
 * malformed (jvtErrInvalidFormat).
 *
 * Every function is gated by the library's initialisation (jvtErrNotInitialized)
 * and returns a JvtResult. Loading copies everything it keeps: the caller's
 * buffer may be released after a load. Loaded objects never change and may
 * be queried from several threads; pointers they hand out stay valid until
 * the object is destroyed. After a failed load nothing stays allocated and
 * the output handle is not written.
 */
#ifndef NVS_CRYPTO_JVT_RDB_H
#define NVS_CRYPTO_JVT_RDB_H

#include <stdint.h>

#include "jvt.h"

#ifdef __cplusplus
extern "C"
{
#endif

    enum
    {
        ContainerFormatVersion100 = 0x00010000,
        DatabaseFormatVersion100 = 0x00010000
    };

    /* Opaque handles of a loaded container and a loaded database. */
    typedef struct JvtRevocationContainerObject JvtRevocationContainer;
    typedef struct JvtRevocationDbObject JvtRevocationDb;

    /* A certificate by its serial number (the content bytes of its INTEGER). */
    typedef struct JvtRevocationCertificate
    {
        const uint8_t* serialNumber;
        uint32_t serialNumberSize;
    } JvtRevocationCertificate;

    typedef struct JvtRevocationFileHash
    {
        JvtHashAlgorithmId hashAlgorithmId;
        const uint8_t* hashValue;
        uint32_t hashValueSize;
    } JvtRevocationFileHash;

    /* A signature: the hash of the signed file and the signer's certificate. */
    typedef struct JvtRevocationSignature
    {
        JvtRevocationFileHash fileHash;
        JvtRevocationCertificate certificate;
    } JvtRevocationSignature;

    /* The hierarchy a database belongs to: its root certificate's serial number.
     * |id| is null for an empty id. */
    typedef struct JvtRevocationHierarchyId
    {
        const uint8_t* id;
        uint32_t idSize;
    } JvtRevocationHierarchyId;

    /* ---- Container ----------------------------------------------------------- */

    /* JvtRevocationLoadContainer reads the container in |content| and, on
     * success, sets |*out| to a new container holding a copy of every slice. It
     * returns jvtErrInvalidArgument for a null |out|, jvtErrBadAlloc when the
     * object cannot be made, else the load's result: jvtErrNotEnough when a field
     * lies past the data, jvtErrInvalidFormat for a wrong magic or version,
     * jvtErrInvalidArgument for a total size beyond |contentSize|, a table offset
     * inside the header, a count too large for the bytes after the table or a
     * slice that overlaps the one before or runs past the total size,
     * jvtErrBadAlloc for a failed allocation or a slice of size 0. Does not take
     * ownership of |content|. */
    JvtResult JvtRevocationLoadContainer(const uint8_t* content, uint32_t contentSize, JvtRevocationContainer** out);

    /* JvtRevocationDestroyContainer releases |container| and every slice copy. */
    JvtResult JvtRevocationDestroyContainer(JvtRevocationContainer* container);

    /* JvtRevocationGetDatabaseCount sets |*count| to the number of slices. */
    JvtResult JvtRevocationGetDatabaseCount(const JvtRevocationContainer* container, uint32_t* count);

    /* JvtRevocationGetDatabase points |*content| at the container's copy of slice
     * |index| (valid until the container is destroyed) and sets |*contentSize|.
     * An index not below the count gives jvtErrInvalidValue. */
    JvtResult JvtRevocationGetDatabase(const JvtRevocationContainer* container, uint32_t index, const uint8_t** content,
                                       uint32_t* contentSize);

    /* JvtRevocationGetContainerInfo sets |*version| to the format version. */
    JvtResult JvtRevocationGetContainerInfo(const JvtRevocationContainer* container, uint32_t* version);

    /* ---- Database ------------------------------------------------------------ */

    /* JvtRevocationGetHierarchyId reads only the database header in |content|
     * (magic, version, total size, id size, id block) with the checks and codes
     * of JvtRevocationLoadDb and sets |*out|; out->id points into |content| (null
     * for an empty id). Keeps nothing. */
    JvtResult JvtRevocationGetHierarchyId(const uint8_t* content, uint32_t contentSize, JvtRevocationHierarchyId* out);

    /* JvtRevocationLoadDb reads the database in |content| and, on success, sets
     * |*out| to a new database holding copies of everything it lists. Codes as
     * for the container; a section or volume that breaks its own layout, or a
     * database out of the order the lookups rely on, gives jvtErrInvalidFormat.
     * Does not take ownership of |content|. */
    JvtResult JvtRevocationLoadDb(const uint8_t* content, uint32_t contentSize, JvtRevocationDb** out);

    /* JvtRevocationDestroyDb releases |db| and everything it holds. */
    JvtResult JvtRevocationDestroyDb(JvtRevocationDb* db);

    /* JvtRevocationGetDbInfo sets |*hierarchyId| to the database's copy of its
     * hierarchy id and |*issuedDate| to its issue date. */
    JvtResult JvtRevocationGetDbInfo(const JvtRevocationDb* db, JvtRevocationHierarchyId* hierarchyId,
                                     JvtDatetime* issuedDate);

    /* JvtRevocationFindCertificate returns jvtOk and sets |*revokedDateTime| when
     * the serial number of |certificate| is listed, jvtErrNotFound when it is not
     * (or the database has no certificate section). A null or empty serial
     * number gives jvtErrInvalidArgument. */
    JvtResult JvtRevocationFindCertificate(const JvtRevocationDb* db, const JvtRevocationCertificate* certificate,
                                           JvtDatetime* revokedDateTime);

    /* JvtRevocationFindSignature returns jvtOk when the pair of file hash (with
     * its algorithm id and size) and signer serial number is listed,
     * jvtErrNotFound when it is not (or the database has no signature section).
     * A null or empty hash or serial number gives jvtErrInvalidArgument. */
    JvtResult JvtRevocationFindSignature(const JvtRevocationDb* db, const JvtRevocationSignature* signature);

    /* JvtRevocationGetCertificateCount and JvtRevocationGetSignatureCount set
     * |*count| to the number of rows over all volumes of section 1, respectively
     * 2; 0 when the section is absent. */
    JvtResult JvtRevocationGetCertificateCount(const JvtRevocationDb* db, uint32_t* count);
    JvtResult JvtRevocationGetSignatureCount(const JvtRevocationDb* db, uint32_t* count);

    /* JvtRevocationGetCertificate and JvtRevocationGetSignature fill the row of
     * |index|, counting through the volumes in stored order. The pointers handed
     * out point into the database. An index past the end or a missing section
     * gives jvtErrNotFound. */
    JvtResult JvtRevocationGetCertificate(const JvtRevocationDb* db, uint32_t index,
                                          JvtRevocationCertificate* certificate, JvtDatetime* revokedDateTime);
    JvtResult JvtRevocationGetSignature(const JvtRevocationDb* db, uint32_t index, JvtRevocationSignature* signature);

    /* Every function above that takes a container or database handle returns
     * jvtErrInvalidArgument for a null handle, a null output pointer, or a handle
     * whose magic is not its format's (a container passed as a database). */

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_RDB_H */
