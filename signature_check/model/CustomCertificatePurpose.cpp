/*
 * Describes custom certificate purposes in two forms: a bare name used as a requested purpose, and
 * a full record that adds the public flag, base purpose, OID text and OID bytes. Both forms are
 * written to flat parameter maps under fixed keys. A list of names is stored as a count plus
 * indexed keys, and records are loaded from an XML property tree. findRecordInSeq resolves a
 * requested name against the loaded records, ignoring case, and returns a copy carrying that
 * record's base purpose and OID bytes.
 */
#include "CustomCertificatePurpose.h"

#include <algorithm>
#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/format.hpp>

#include "Conversion.h"
#include "ParametersMap.h"

namespace nvs
{
namespace gost
{
const std::wstring s_customPurposeParameterName = L"customCertificatePurpose";
const std::wstring s_customPurposeSeqSizeParameterPostFix = L"SeqSize";
const std::wstring s_publicPurposeParameterName = L"publicPurpose";
const std::wstring s_stringRepresentationParameterName = L"stringReprOID";
const std::wstring s_oid = L"OID";

const std::wstring CustomPurposeRecord::s_ourOIDPrefix = L"1.3.6.1.4.1.32473.1800.1";

namespace
{
// The prefix replaces the default name; it is not put in front of it.
std::wstring purposeKey(const std::wstring& prefix, std::size_t index)
{
    // Example: an empty prefix with index 2 gives "customCertificatePurpose_2"; prefix "signer"
    // with index SIZE_MAX gives just "signer".
    std::wstring key = prefix.empty() ? s_customPurposeParameterName : prefix;
    // SIZE_MAX marks a single, unindexed value, which is why it is the default index here and in
    // assignment from a map.
    if (index != SIZE_MAX)
        key += L"_" + std::to_wstring(index);
    return key;
}
}  // namespace

CustomCertificatePurpose::CustomCertificatePurpose() = default;

CustomCertificatePurpose::CustomCertificatePurpose(const std::wstring& name) : m_purposeName(name)
{
}

CustomCertificatePurpose::CustomCertificatePurpose(const std::string& utf8Name)
    : m_purposeName(nvs::convert(utf8Name, 0))
{
}

CustomCertificatePurpose::CustomCertificatePurpose(const CustomCertificatePurpose& other) = default;

CustomCertificatePurpose::CustomCertificatePurpose(const ParametersMap& parameters, const std::wstring& prefix,
                                                   std::size_t index)
{
    initializeFromParametersMap(parameters, prefix, index);
}

CustomCertificatePurpose& CustomCertificatePurpose::operator=(const CustomCertificatePurpose& other) = default;

CustomCertificatePurpose& CustomCertificatePurpose::operator=(const ParametersMap& parameters)
{
    // Assignment from a map uses the default key and no index.
    initializeFromParametersMap(parameters, std::wstring(), SIZE_MAX);
    return *this;
}

CustomCertificatePurpose::~CustomCertificatePurpose() = default;

void CustomCertificatePurpose::initializeFromParametersMap(const ParametersMap& parameters, const std::wstring& prefix,
                                                           std::size_t index)
{
    m_purposeName = nvs::extractParameter(parameters, purposeKey(prefix, index));
}

ParametersMap CustomCertificatePurpose::getAsParametersMap(const ParametersMap& base, const std::wstring& prefix,
                                                           std::size_t index) const
{
    ParametersMap result(base);
    // Replaces any value already under the same key in the copied base map.
    result[purposeKey(prefix, index)] = m_purposeName;
    return result;
}

CustomCertificatePurpose::operator ParametersMap() const
{
    return CustomCertificatePurpose::getAsParametersMap(ParametersMap(), std::wstring(), SIZE_MAX);
}

std::wstring CustomCertificatePurpose::getPurposeName() const
{
    return m_purposeName;
}

std::string CustomCertificatePurpose::getPurposeNameA() const
{
    return nvs::convert(m_purposeName, 0);
}

bool CustomCertificatePurpose::isNull() const
{
    return m_purposeName.empty();
}

bool CustomCertificatePurpose::operator==(const CustomCertificatePurpose& other) const
{
    // iequals uses the global locale; "Signing" equals "SIGNING", so findRecordInSeq treats such
    // names as one purpose.
    return boost::algorithm::iequals(m_purposeName, other.m_purposeName);
}

std::vector<CustomCertificatePurpose> CustomCertificatePurpose::initializeSeqFromParametersMap(
    const ParametersMap& parameters)
{
    // Reading and writing pass the same base name, postfix and flag, so the two agree on the key
    // layout.
    return nvs::initializeObjectsSeqFromParametersMap<CustomCertificatePurpose>(
        parameters, s_customPurposeParameterName, s_customPurposeSeqSizeParameterPostFix, false);
}

ParametersMap CustomCertificatePurpose::getSeqAsParametersMap(const std::vector<CustomCertificatePurpose>& purposes,
                                                              const ParametersMap& base)
{
    return nvs::getObjectsSeqAsParametersMap(purposes, base, s_customPurposeParameterName,
                                             s_customPurposeSeqSizeParameterPostFix, false);
}

// This null record is what findRecordInSeq returns for an empty request; its base purpose is
// PurposeUndefined and its public flag false.
CustomPurposeRecord::CustomPurposeRecord() : m_publicPurpose(false)
{
}

CustomPurposeRecord::CustomPurposeRecord(const std::wstring& name, bool publicPurpose,
                                         const CertificatePurpose& purpose, const std::wstring& stringReprOID,
                                         const ByteSeq& oid)
    : CustomCertificatePurpose(name), m_publicPurpose(publicPurpose), m_purpose(purpose),
      m_stringReprOID(stringReprOID), m_oid(oid)
{
}

CustomPurposeRecord::CustomPurposeRecord(const CustomPurposeRecord& other) = default;

CustomPurposeRecord::CustomPurposeRecord(const ParametersMap& parameters) : m_publicPurpose(false)
{
    initializeFromParametersMap(parameters);
}

CustomPurposeRecord& CustomPurposeRecord::operator=(const CustomPurposeRecord& other) = default;

CustomPurposeRecord& CustomPurposeRecord::operator=(const ParametersMap& parameters)
{
    initializeFromParametersMap(parameters);
    return *this;
}

CustomPurposeRecord::~CustomPurposeRecord() = default;

void CustomPurposeRecord::initializeFromParametersMap(const ParametersMap& parameters)
{
    CustomCertificatePurpose::initializeFromParametersMap(parameters, std::wstring(), SIZE_MAX);
    m_publicPurpose = nvs::extractParameter<bool>(parameters, s_publicPurposeParameterName);
    // The base purpose is read without failing; if the entry is missing it stays PurposeUndefined,
    // and getAsParametersMap on such a record then throws.
    m_purpose.initializeFromParametersMap(parameters);
    m_stringReprOID = nvs::extractParameter(parameters, s_stringRepresentationParameterName);
    m_oid = nvs::extractParameter<std::vector<unsigned char>>(parameters, s_oid);
}

ParametersMap CustomPurposeRecord::getAsParametersMap(const ParametersMap& base) const
{
    // The base purpose is written first, so a purpose without a text throws before any other field
    // enters the map.
    ParametersMap result = m_purpose.getAsParametersMap(base);
    result = CustomCertificatePurpose::getAsParametersMap(result, std::wstring(), SIZE_MAX);
    // The flag is written as "1" or "0".
    result[s_publicPurposeParameterName] = std::to_wstring(m_publicPurpose ? 1 : 0);
    result[s_stringRepresentationParameterName] = m_stringReprOID;
    // The OID bytes are written as hexadecimal text, the form the reader above takes for "OID".
    result[s_oid] = nvs::convertByteSeqToHexStringW(m_oid, true);
    return result;
}

CustomPurposeRecord::operator ParametersMap() const
{
    return getAsParametersMap(ParametersMap());
}

CustomPurposeRecord::ByteSeq CustomPurposeRecord::getOID() const
{
    return m_oid;
}

bool CustomPurposeRecord::publicPurpose() const
{
    return m_publicPurpose;
}

std::wstring CustomPurposeRecord::getPurposeTypeAsStr() const
{
    return m_publicPurpose ? L"Public" : L"Internal";
}

std::wstring CustomPurposeRecord::getHumanReadableDescription() const
{
    return (boost::wformat(L"%1% (%2%)") % m_purposeName % m_stringReprOID).str();
}

bool CustomPurposeRecord::isChildFor(const CustomPurposeRecord& other) const
{
    const ByteSeq mine = m_oid;
    const ByteSeq theirs = other.m_oid;
    // Proper prefix only: equal OIDs are not children of each other, and a record with no OID
    // bytes is a parent of every record that has some. Example: bytes 2A 03 04 are a child of 2A
    // 03, but not of 2A 03 04 or 2A 04.
    return theirs.size() < mine.size() && std::equal(theirs.begin(), theirs.end(), mine.begin());
}

CertificatePurpose CustomPurposeRecord::getCertificatePurpose() const
{
    return m_purpose;
}

CustomPurposeRecord CustomPurposeRecord::findRecordInSeq(const std::vector<CustomPurposeRecord>& records,
                                                         const CustomCertificatePurpose& purpose)
{
    // A null request gives a null record even when the list is empty, so a caller that needs no
    // purpose never throws here.
    if (purpose.isNull())
        return CustomPurposeRecord();
    for (const auto& record : records)
    {
        // The comparison is the base one (name only, case-insensitive); if names repeat, the first
        // record in the list wins.
        if (record == purpose)
            return record;
    }
    throw std::invalid_argument("Gost Custom Certificate Purpose " + purpose.getPurposeNameA() + " not supported");
}

std::vector<CustomPurposeRecord> CustomPurposeRecord::initializePurposesFromXML(const boost::property_tree::ptree& tree)
{
    static const std::string failurePrefix = "Failed to initialize Gost Custom Certificate Purposes: ";
    std::vector<CustomPurposeRecord> records;
    try
    {
        // get_child throws when the path is missing, so a tree without "Gost.CustomPurposes" fails
        // through the catch below instead of giving an empty list.
        const boost::property_tree::ptree purposes = tree.get_child("Gost.CustomPurposes");
        for (const auto& node : purposes)
        {
            // The element text of each child is the OID in hexadecimal and the element name
            // becomes the purpose name; the Description, Position and Public attributes are
            // optional.
            const ByteSeq oid = nvs::convertHexStringToByteSeq(node.second.data());
            const std::wstring description =
                nvs::convert(node.second.get<std::string>("<xmlattr>.Description", std::string()), 0);
            // Without a Position attribute the base purpose is Operable (3); any Position integer
            // is stored as it is, so Position="9" fails only later, when its text is asked for.
            int basePurpose = nvs::crypto::Operable;
            if (const auto position = node.second.get_optional<int>("<xmlattr>.Position"))
                basePurpose = *position;
            // A missing Public attribute means public, unlike a default-constructed record, whose
            // flag is false.
            bool isPublic = true;
            if (const auto publicFlag = node.second.get_optional<bool>("<xmlattr>.Public"))
                isPublic = *publicFlag;
            records.emplace_back(nvs::convert(node.first, 0), isPublic,
                                 CertificatePurpose(static_cast<nvs::crypto::CertificatePurpose>(basePurpose)),
                                 description, oid);
        }
    }
    catch (const std::exception& e)
    {
        // Every failure, including a Position or Public value that does not parse, becomes one
        // exception type with a common prefix.
        throw std::invalid_argument(failurePrefix + e.what());
    }
    catch (...)
    {
        // Throws of non-standard types get the same type with a fixed reason.
        throw std::invalid_argument(failurePrefix + "unknown exception");
    }
    return records;
}
}  // namespace gost
}  // namespace nvs
