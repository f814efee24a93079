#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DigestAlgorithm.h"
#include "FileInfo.h"

namespace nvs
{
// A file record with the file's hashes, one per digest algorithm; digest 0
// stands for a hash of unstated algorithm.
class FileNameWithHash : public FileInfo
{
public:
    typedef std::vector<unsigned char> ByteSeq;
    typedef std::map<DigestAlgorithm, ByteSeq> HashMap;
    typedef std::pair<DigestAlgorithm, ByteSeq> DigestHash;

    FileNameWithHash();
    FileNameWithHash(const std::wstring& fullFilePath, std::size_t relativeFilePathOffset);
    explicit FileNameWithHash(const FileInfo& info);
    FileNameWithHash(const std::wstring& fullFilePath, const DigestHash& hash, std::size_t relativeFilePathOffset);
    FileNameWithHash(const FileInfo& info, const DigestHash& hash);
    explicit FileNameWithHash(const ParametersMap& parameters);
    FileNameWithHash(const FileNameWithHash& other);
    FileNameWithHash& operator=(const FileNameWithHash& other);
    ~FileNameWithHash() override;

    // "fileHash" holds the digest-0 hash in hexadecimal; "fileHash_<name>"
    // the hash of that digest in base64.
    void initializeFromParametersMap(const ParametersMap& parameters);
    ParametersMap getAsParametersMap(const ParametersMap& base) const;
    operator ParametersMap() const;

    void setHash(const DigestAlgorithm& digest, const ByteSeq& hash);
    void setHash(const std::wstring& digestName, const ByteSeq& hash);
    // The only hash when there is exactly one, else the digest-0 hash.
    ByteSeq getFileHash() const;
    // Missing: nvs::NotFoundException "<digest> hash not found for file <path>".
    ByteSeq getHash(const DigestAlgorithm& digest) const;
    std::wstring getUserFriendlyDescription(bool singleLine) const;

    HashMap m_hashes;

    static const std::wstring s_fileHashParameterName;  // "fileHash"
};
}  // namespace nvs
