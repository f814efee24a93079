#pragma once

#include <map>
#include <string>

namespace nvs
{
// A digest algorithm id. Plain value, ordered by its number (the key order of
// per-file hash maps).
class DigestAlgorithm
{
public:
    enum Algorithm : int
    {
        DigestUndefined = 0,
        SHA1 = 1,
        SHA256 = 2,
        GOST94 = 3,
        GOST2012 = 4,
        GOST2012_512 = 5,
        SHA384 = 6,
        SHA512 = 8
    };

    DigestAlgorithm();
    DigestAlgorithm(Algorithm algorithm);
    // Parse a name (see convertStringToDigestAlgorithm).
    explicit DigestAlgorithm(const std::wstring& name);
    explicit DigestAlgorithm(const std::string& utf8Name);

    bool operator==(const DigestAlgorithm& other) const;
    bool operator!=(const DigestAlgorithm& other) const;
    bool operator==(Algorithm other) const;
    bool operator!=(Algorithm other) const;
    bool operator<(const DigestAlgorithm& other) const;

    // Case-insensitive, whole text: the empty text gives 0; then the table
    // names in id order; then "GOST" (GOST94) and "SHA2" (SHA256).
    // Anything else: std::runtime_error "Unsupported digest algorithm - <name>".
    static Algorithm convertStringToDigestAlgorithm(const std::wstring& name);

    void fromString(const std::wstring& name);
    void fromStringA(const std::string& utf8Name);
    // An id without a name: std::invalid_argument "Unknown digest algorithm: <id>".
    std::wstring toString() const;
    std::string toStringA() const;

    Algorithm getAlgorithm() const;
    void setAlgorithm(Algorithm algorithm);

    bool isNull() const;
    bool isSHAFamily() const;   // SHA1, SHA256, SHA512
    bool isGOSTFamily() const;  // GOST94, GOST2012, GOST2012_512

    // The table names in id order, joined by ", ".
    static std::string getAlgorithmsList();

private:
    Algorithm m_algorithm;
};

// Id to name, the seven named digests.
extern const std::map<DigestAlgorithm::Algorithm, std::wstring> mapHashAlgNames;
}  // namespace nvs
