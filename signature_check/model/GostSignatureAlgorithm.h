#pragma once

#include <vector>

#include "SignatureAlgorithm.h"

namespace nvs
{
namespace gost
{
// A signature algorithm restricted to GOST2001 and GOST2012.
class GostSignatureAlgorithm : public nvs::SignatureAlgorithm
{
public:
    GostSignatureAlgorithm();
    GostSignatureAlgorithm(const nvs::SignatureAlgorithm& algorithm);
    GostSignatureAlgorithm(SignatureAlgorithmType type);
    explicit GostSignatureAlgorithm(const std::wstring& name);
    // Type 0, then initializeFromParametersMap(parameters, allowUndefinedRead),
    // then checkValidity(allowUndefinedCheck).
    GostSignatureAlgorithm(const ParametersMap& parameters, bool allowUndefinedRead, bool allowUndefinedCheck);
    GostSignatureAlgorithm(const GostSignatureAlgorithm& other);
    GostSignatureAlgorithm& operator=(const GostSignatureAlgorithm& other);
    // Reads with the undefined type refused, then checks; the type read stays
    // stored when the check throws.
    GostSignatureAlgorithm& operator=(const ParametersMap& parameters);
    ~GostSignatureAlgorithm() override;

    // One entry, "salg".
    operator ParametersMap() const;

    // Valid: GOST2001, GOST2012, and 0 when allowed. Otherwise
    // std::invalid_argument "Undefined signature algorithm: <type>".
    void checkValidity(bool allowUndefined) const override;

    // Checks (undefined refused), then true for GOST2012.
    bool getGost2012() const;

    // Adds element i under "salg_<i>" unless that key is already present.
    static ParametersMap getObjectsSeqAsParametersMap(const std::vector<GostSignatureAlgorithm>& algorithms,
                                                      const ParametersMap& base);
    // Reads every "salg*" key as "salg_<index>"; gaps stay type 0. A key
    // with no index gives std::out_of_range, an index that is not a decimal
    // number (or too large for one) boost::bad_lexical_cast, and a negative
    // index or the largest one std::invalid_argument.
    static std::vector<GostSignatureAlgorithm> initializeObjectsSeqFromParametersMap(const ParametersMap& parameters);
};

// Every unit that includes this header holds its own pair.
static const GostSignatureAlgorithm GOST2001SignatureAlgorithm(nvs::SignatureAlgorithm::GOST2001);
static const GostSignatureAlgorithm GOST2012SignatureAlgorithm(nvs::SignatureAlgorithm::GOST2012);
}  // namespace gost
}  // namespace nvs
