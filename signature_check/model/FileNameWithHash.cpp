/*
 * Extends the file record with a map from digest algorithm to hash bytes and moves those hashes
 * through parameter maps and text. A hash with no stated algorithm lives under the default,
 * undefined digest and travels as hexadecimal under the bare "fileHash" key, while each named
 * digest travels as base64 under "fileHash_" plus its name. Reading scans every key that has the
 * prefix, and writing reuses the base record's path and offset keys. Lookups throw when a digest
 * is absent, and descriptions list the stored hashes.
 */
#include "FileNameWithHash.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

#include "Conversion.h"
#include "Exceptions.h"

namespace nvs
{
const std::wstring FileNameWithHash::s_fileHashParameterName = L"fileHash";

namespace
{
std::wstring digestName(const DigestAlgorithm& digest)
{
    // toString throws for the undefined digest, so messages and descriptions use a fixed label for
    // it instead.
    return digest.isNull() ? std::wstring(L"Undefined") : digest.toString();
}
}  // namespace

FileNameWithHash::FileNameWithHash() = default;

FileNameWithHash::FileNameWithHash(const std::wstring& fullFilePath, std::size_t relativeFilePathOffset)
    : FileInfo(fullFilePath, relativeFilePathOffset)
{
}

FileNameWithHash::FileNameWithHash(const FileInfo& info) : FileInfo(info)
{
}

FileNameWithHash::FileNameWithHash(const std::wstring& fullFilePath, const DigestHash& hash,
                                   std::size_t relativeFilePathOffset)
    : FileInfo(fullFilePath, relativeFilePathOffset)
{
    m_hashes.insert(hash);
}

FileNameWithHash::FileNameWithHash(const FileInfo& info, const DigestHash& hash) : FileInfo(info)
{
    m_hashes.insert(hash);
}

FileNameWithHash::FileNameWithHash(const ParametersMap& parameters)
{
    initializeFromParametersMap(parameters);
}

FileNameWithHash::FileNameWithHash(const FileNameWithHash& other) = default;
FileNameWithHash& FileNameWithHash::operator=(const FileNameWithHash& other) = default;
FileNameWithHash::~FileNameWithHash() = default;

void FileNameWithHash::initializeFromParametersMap(const ParametersMap& parameters)
{
    // Uses the same empty prefix and noOffset index that getAsParametersMap writes with, so the
    // base keys match.
    FileInfo::initializeFromParametersMap(parameters, std::wstring(), noOffset);
    for (const auto& entry : parameters)
    {
        if (entry.first == s_fileHashParameterName)
        {
            // The exact match is tested first because the bare key also passes the starts_with
            // test below.
            m_hashes[DigestAlgorithm()] = nvs::convertHexStringToByteSeq(entry.second);
        }
        else if (boost::algorithm::starts_with(entry.first, s_fileHashParameterName))
        {
            // "fileHash", one separator character, then the digest name.
            const std::wstring name = entry.first.substr(s_fileHashParameterName.size() + 1);
            // E.g. "fileHash_SHA256" leaves "SHA256", which parses to SHA256; a name the table
            // does not know throws std::runtime_error.
            const DigestAlgorithm digest(DigestAlgorithm::convertStringToDigestAlgorithm(name));
            // Named digests are decoded from base64, unlike the hexadecimal digest-0 value; a
            // later key that parses to the same digest overwrites the earlier one.
            m_hashes[digest] = nvs::base64Decode(entry.second);
        }
    }
}

ParametersMap FileNameWithHash::getAsParametersMap(const ParametersMap& base) const
{
    ParametersMap result = FileInfo::getAsParametersMap(base, std::wstring(), noOffset);
    for (const auto& entry : m_hashes)
    {
        // Mirrors the reader: digest 0 is written as hexadecimal under the bare key, and every
        // other digest as base64 under its suffixed key.
        if (entry.first.isNull())
            result[s_fileHashParameterName] = nvs::convertByteSeqToHexStringW(entry.second, true);
        else
            result[s_fileHashParameterName + L"_" + entry.first.toString()] = nvs::base64EncodeW(entry.second);
    }
    return result;
}

FileNameWithHash::operator ParametersMap() const
{
    return getAsParametersMap(ParametersMap());
}

void FileNameWithHash::setHash(const DigestAlgorithm& digest, const ByteSeq& hash)
{
    m_hashes[digest] = hash;
}

void FileNameWithHash::setHash(const std::wstring& digestName, const ByteSeq& hash)
{
    setHash(DigestAlgorithm(DigestAlgorithm::convertStringToDigestAlgorithm(digestName)), hash);
}

FileNameWithHash::ByteSeq FileNameWithHash::getFileHash() const
{
    // A lone hash is returned whatever its digest. With none, or with several, only digest 0 is
    // accepted, and getHash throws if it is absent.
    if (m_hashes.size() == 1)
        return m_hashes.begin()->second;
    return getHash(DigestAlgorithm());
}

FileNameWithHash::ByteSeq FileNameWithHash::getHash(const DigestAlgorithm& digest) const
{
    const auto found = m_hashes.find(digest);
    if (found == m_hashes.end())
        throw nvs::NotFoundException(digestName(digest) + L" hash not found for file " + m_fullFilePath);
    return found->second;
}

std::wstring FileNameWithHash::getUserFriendlyDescription(bool singleLine) const
{
    std::wstring text;
    if (!singleLine)
        text = FileInfo::getUserFriendlyDescription();
    // With one hash the digest name is left out, e.g. "File: a.txt. Hash: <base64>".
    if (m_hashes.size() == 1)
        return text + L"Hash: " + nvs::base64EncodeW(m_hashes.begin()->second);
    for (const auto& entry : m_hashes)
    {
        // Multi-line form adds "\r\n\t<name>: <base64>" for each hash; single-line form adds
        // "<name>: <base64>, ".
        text += (boost::wformat(L"%1%%2%: %3%%4%") % (singleLine ? L"" : L"\r\n\t") % digestName(entry.first) %
                 nvs::base64EncodeW(entry.second) % (singleLine ? L", " : L""))
                    .str();
    }
    // Drops the trailing ", " of the single-line form, so "SHA1: AA==, SHA256: BB==, " becomes
    // "SHA1: AA==, SHA256: BB==".
    boost::algorithm::trim_if(text, [](wchar_t c) { return c == L',' || c == L' '; });
    return text;
}
}  // namespace nvs
