// Container-signature exception texts and the verdict descriptions of the
// failure flags.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "JvtException.h"

namespace
{
using nvs::crypto::JvtCertificateChainException;
using nvs::crypto::JvtException;

// Each row gives what() and the code: with a code the text is the JvtException: prefix, the
// caller's text, then . Code: and the signed decimal; without one there is no suffix and the code
// is 0.
TEST(JvtExceptionText, WithAndWithoutCode)
{
    const struct
    {
        JvtException exception;
        const char* text;
        int code;
    } kCases[] = {
        {JvtException(std::string("Failed to load Hash Container"), -17),
         "JvtException: Failed to load Hash Container. Code: -17", -17},
        {JvtException(std::wstring(L"Failed to initialize JVT Verifier"), -3),
         "JvtException: Failed to initialize JVT Verifier. Code: -3", -3},
        // Information and success codes are written as they come.
        {JvtException(std::string("x"), 1), "JvtException: x. Code: 1", 1},
        {JvtException(std::wstring(L"x"), 0), "JvtException: x. Code: 0", 0},
        {JvtException(std::string("x"), INT32_MIN), "JvtException: x. Code: -2147483648", INT32_MIN},
        // Without a code the text ends with the caller's text; the code is 0.
        {JvtException(std::string("Failed to verify inside signature")),
         "JvtException: Failed to verify inside signature", 0},
        {JvtException(std::wstring(L"Failed to verify inside signature")),
         "JvtException: Failed to verify inside signature", 0},
        // Wide text reaches what() as UTF-8; the caller's text is not touched.
        {JvtException(std::wstring(L"\u0424\u0430\u0439\u043b. Code: 5"), -4),
         "JvtException: \xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB. Code: 5. Code: -4", -4},
        {JvtException(std::string("")), "JvtException: ", 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        // Narrow and wide constructors give the same text for the same words.
        EXPECT_STREQ(c.exception.what(), c.text);
        EXPECT_EQ(c.exception.getCode(), c.code);
    }
}

TEST(JvtExceptionText, IsAnApplicationException)
{
    try
    {
        // A wide literal works too, and the exception is caught through nvs::ExceptionBase with
        // its text intact.
        throw JvtException(L"Failed to initialize JVT Library", -2);
    }
    catch (const nvs::ExceptionBase& e)
    {
        EXPECT_STREQ(e.what(), "JvtException: Failed to initialize JVT Library. Code: -2");
    }
}

// One row per failure bit alone: its text without the closing ';'.
const struct
{
    // Thirteen failure bits, 0x100 to 0x100000, one for each bit from 8 to 20; the bits below
    // 0x100 are outcome bits, which the description ignores.
    uint32_t flag;
    const wchar_t* text;
} kFailureBits[] = {
    {0x100, L"Invalid signature"},
    {0x200, L"Malformed signature"},
    {0x400, L"Cannot build chain to trusted anchor"},
    {0x800, L"Either one of certificates or signature is revoked"},
    {0x1000, L"Some certificate is expired"},
    {0x2000, L"Some certificate contains invalid extension"},
    {0x4000, L"Some certificate contains unconsumed critical extension"},
    {0x8000, L"Some certificate violates usage requirements"},
    {0x10000, L"Some certificate has invalid issuer"},
    {0x20000, L"Some certificate violates basic constraints"},
    {0x40000, L"Required purpose does not match actual"},
    {0x80000, L"Invalid certificate sign was found during certificate chain building"},
    {0x100000, L"Root certificate is untrusted"},
};

TEST(JvtVerdictDescription, EachFailureBitAlone)
{
    for (const auto& bit : kFailureBits)
    {
        SCOPED_TRACE(bit.flag);
        // Each bit alone gives its text with no ';'.
        EXPECT_EQ(JvtCertificateChainException::formatTextDescription(bit.flag), bit.text);
        // Outcome bits beside it change nothing.
        EXPECT_EQ(JvtCertificateChainException::formatTextDescription(bit.flag | 0x3F), bit.text);
    }
}

TEST(JvtVerdictDescription, Combinations)
{
    const struct
    {
        uint32_t flags;
        const wchar_t* text;
    } kCases[] = {
        // Nothing failed: empty, whatever outcome bits are set.
        {0x0, L""},
        {0x2, L""},
        {0x3F, L""},
        // Bits above the last failure bit add nothing.
        {0x200000, L""},
        {0x80000000u, L""},
        {0xFFE00000u | 0x800, L"Either one of certificates or signature is revoked"},
        // Ascending bit order, one ';' between texts and none at the end.
        {0x80400, L"Cannot build chain to trusted anchor;"
                  L"Invalid certificate sign was found during certificate chain building"},
        {0x100100, L"Invalid signature;Root certificate is untrusted"},
        {0x41800, L"Either one of certificates or signature is revoked;Some certificate is expired;"
                  L"Required purpose does not match actual"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.flags);
        // Traces: 0x80400 is 0x80000 plus 0x400, so the 0x400 text comes first; 0x41800 splits
        // into 0x800, 0x1000 and 0x40000, listed from the lowest.
        EXPECT_EQ(JvtCertificateChainException::formatTextDescription(c.flags), c.text);
    }

    // Every failure bit: all thirteen texts in table order.
    std::wstring all;
    for (const auto& bit : kFailureBits)
        all += std::wstring(bit.text) + L";";
    // Each text was followed by ';'; pop_back drops the last one.
    all.pop_back();
    // All 32 bits set: outcome and high bits add nothing, and all thirteen texts appear.
    EXPECT_EQ(JvtCertificateChainException::formatTextDescription(0xFFFFFFFFu), all);
}

TEST(JvtCertificateChainExceptionText, VerdictCodeAndDescription)
{
    // what() is the prefix, the caller's text, . Verdict code: with the flags in unsigned decimal,
    // then . Verdict description: and the formatted flags. Example: 0x80400 is 524288 plus 1024,
    // written 525312.
    const struct
    {
        bool wide;
        uint32_t flags;
        int code;
        const char* text;
    } kCases[] = {
        {false, 0x0, -17, "JvtException: Chain refused. Verdict code: 0. Verdict description: "},
        {true, 0x2, -17, "JvtException: Chain refused. Verdict code: 2. Verdict description: "},
        {false, 0x80400, 0,
         "JvtException: Chain refused. Verdict code: 525312. Verdict description: "
         "Cannot build chain to trusted anchor;Invalid certificate sign was found during certificate chain building"},
        {true, 0x80400, -3,
         "JvtException: Chain refused. Verdict code: 525312. Verdict description: "
         "Cannot build chain to trusted anchor;Invalid certificate sign was found during certificate chain building"},
        {false, 0x800, 1,
         "JvtException: Chain refused. Verdict code: 2048. Verdict description: "
         "Either one of certificates or signature is revoked"},
        // The flags are written unsigned.
        {true, 0x80000000u, -17, "JvtException: Chain refused. Verdict code: 2147483648. Verdict description: "},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        // Narrow and wide text build the same message.
        const JvtCertificateChainException e =
            c.wide ? JvtCertificateChainException(std::wstring(L"Chain refused"), c.code, c.flags)
                   : JvtCertificateChainException(std::string("Chain refused"), c.code, c.flags);
        EXPECT_STREQ(e.what(), c.text);
        // Always untrusted, whatever code was passed.
        EXPECT_EQ(e.getCode(), -17);
        // getFlags returns the flags unchanged.
        EXPECT_EQ(e.getFlags(), c.flags);
    }
}

TEST(JvtCertificateChainExceptionText, CaughtAsJvtException)
{
    try
    {
        // Thrown with code 0 and flag 0x1000 (4096); caught as the base, what() still carries the
        // verdict text and getCode still gives -17.
        throw JvtCertificateChainException(std::string("Failed to validate certificate chain"), 0, 0x1000);
    }
    catch (const JvtException& e)
    {
        EXPECT_STREQ(e.what(), "JvtException: Failed to validate certificate chain. Verdict code: 4096. "
                               "Verdict description: Some certificate is expired");
        EXPECT_EQ(e.getCode(), -17);
    }
}
}  // namespace
