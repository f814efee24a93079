#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "CertificatePurpose.h"
#include "ParametersMapType.h"

namespace nvs
{
namespace gost
{
extern const std::wstring s_customPurposeParameterName;            // "customCertificatePurpose"
extern const std::wstring s_customPurposeSeqSizeParameterPostFix;  // "SeqSize"
extern const std::wstring s_publicPurposeParameterName;            // "publicPurpose"
extern const std::wstring s_stringRepresentationParameterName;     // "stringReprOID"
extern const std::wstring s_oid;                                   // "OID"

// A custom certificate purpose given by its name alone; an empty name means
// that no purpose is required.
class CustomCertificatePurpose
{
public:
    CustomCertificatePurpose();
    explicit CustomCertificatePurpose(const std::wstring& name);
    explicit CustomCertificatePurpose(const std::string& utf8Name);
    CustomCertificatePurpose(const CustomCertificatePurpose& other);
    // The key is the prefix (or "customCertificatePurpose" when the prefix is
    // empty), followed by "_<index>" unless the index is SIZE_MAX. Required.
    CustomCertificatePurpose(const ParametersMap& parameters, const std::wstring& prefix, std::size_t index = SIZE_MAX);
    CustomCertificatePurpose& operator=(const CustomCertificatePurpose& other);
    CustomCertificatePurpose& operator=(const ParametersMap& parameters);
    virtual ~CustomCertificatePurpose();

    void initializeFromParametersMap(const ParametersMap& parameters, const std::wstring& prefix, std::size_t index);
    ParametersMap getAsParametersMap(const ParametersMap& base, const std::wstring& prefix, std::size_t index) const;
    operator ParametersMap() const;

    std::wstring getPurposeName() const;
    std::string getPurposeNameA() const;
    bool isNull() const;
    // Names compared case-insensitively.
    bool operator==(const CustomCertificatePurpose& other) const;

    // Count under "customCertificatePurposeSeqSize" (missing: empty), then
    // element i under "customCertificatePurpose_<i>", each required.
    static std::vector<CustomCertificatePurpose> initializeSeqFromParametersMap(const ParametersMap& parameters);
    static ParametersMap getSeqAsParametersMap(const std::vector<CustomCertificatePurpose>& purposes,
                                               const ParametersMap& base);

protected:
    std::wstring m_purposeName;
};

// A custom purpose described completely: name, public flag, base purpose,
// a text form and the DER content bytes (no tag, no length) of its object
// identifier. A default-constructed record is null.
class CustomPurposeRecord : public CustomCertificatePurpose
{
public:
    typedef std::vector<unsigned char> ByteSeq;

    CustomPurposeRecord();
    CustomPurposeRecord(const std::wstring& name, bool publicPurpose, const CertificatePurpose& purpose,
                        const std::wstring& stringReprOID, const ByteSeq& oid);
    CustomPurposeRecord(const CustomPurposeRecord& other);
    explicit CustomPurposeRecord(const ParametersMap& parameters);
    CustomPurposeRecord& operator=(const CustomPurposeRecord& other);
    CustomPurposeRecord& operator=(const ParametersMap& parameters);
    ~CustomPurposeRecord() override;

    // Reads, in order: name (required), "publicPurpose" (required bool),
    // "certificatePurpose" (optional), "stringReprOID" (required), "OID"
    // (required, hexadecimal). Fields are replaced as they are read.
    void initializeFromParametersMap(const ParametersMap& parameters);
    // Throws the error of CertificatePurpose::convertToString when the base
    // purpose has no text.
    ParametersMap getAsParametersMap(const ParametersMap& base) const;
    operator ParametersMap() const;

    ByteSeq getOID() const;
    bool publicPurpose() const;
    // "Public" or "Internal".
    std::wstring getPurposeTypeAsStr() const;
    // "<name> (<text form>)".
    std::wstring getHumanReadableDescription() const;
    // True when `other`'s identifier bytes are a proper prefix of this one's.
    bool isChildFor(const CustomPurposeRecord& other) const;
    CertificatePurpose getCertificatePurpose() const;

    // A null purpose gives a null record; otherwise a copy of the first
    // record of that name (case-insensitive), or std::invalid_argument
    // "Gost Custom Certificate Purpose <name> not supported".
    static CustomPurposeRecord findRecordInSeq(const std::vector<CustomPurposeRecord>& records,
                                               const CustomCertificatePurpose& purpose);
    // One record per child of "Gost.CustomPurposes", in document order; any
    // failure: std::invalid_argument
    // "Failed to initialize Gost Custom Certificate Purposes: <reason>".
    static std::vector<CustomPurposeRecord> initializePurposesFromXML(const boost::property_tree::ptree& tree);

    static const std::wstring s_ourOIDPrefix;  // "1.3.6.1.4.1.32473.1800.1"

private:
    bool m_publicPurpose;
    CertificatePurpose m_purpose;
    std::wstring m_stringReprOID;
    ByteSeq m_oid;
};
}  // namespace gost
}  // namespace nvs
