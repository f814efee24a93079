#pragma once

// A fixture with the console logger as main sets it up and the standard wide
// streams captured, and the reading of captured text back into records.

// With sanitizers, GCC 12 reports maybe-uninitialized members deep inside
// std::regex's automaton; the warning is a known false positive there.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Conversion.h"
#include "Logger"

namespace logger_test
{

class ConsoleCaptureTest : public testing::Test
{
protected:
    void startConsole(nvs::logger::severity_level lowerBound)
    {
        m_oldOut = std::wcout.rdbuf(m_out.rdbuf());
        m_oldErr = std::wcerr.rdbuf(m_err.rdbuf());
        nvs::logger::FlexibleLogger::s_onlyUsefull = false;
        m_logger = std::make_shared<nvs::logger::FlexibleLogger>();
        m_logger->setSeverityLowerBound(lowerBound);
        m_logger->setConsoleLog();
    }

    void TearDown() override
    {
        if (m_logger)
            m_logger->removeConsoleLog();
        nvs::logger::FlexibleLogger::s_onlyUsefull = false;
        if (m_oldOut)
            std::wcout.rdbuf(m_oldOut);
        if (m_oldErr)
            std::wcerr.rdbuf(m_oldErr);
    }

    void clear()
    {
        m_out.str(L"");
        m_err.str(L"");
    }

    // Records as (severity, message), one per line, the console prefix checked.
    static std::vector<std::pair<std::wstring, std::wstring>> recordsOf(const std::wstring& text)
    {
        static const std::wregex kLine(L"\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{6}\\] \\[P:\\d+\\] "
                                       L"\\[T:\\d+\\] \\[([a-z0-9]+)\\] (.*)");
        std::vector<std::pair<std::wstring, std::wstring>> records;
        std::wistringstream stream(text);
        for (std::wstring line; std::getline(stream, line);)
        {
            std::wsmatch match;
            if (!std::regex_match(line, match, kLine))
            {
                ADD_FAILURE() << "not a console line: " << nvs::convert(line, 0);
                continue;
            }
            records.emplace_back(match[1].str(), match[2].str());
        }
        return records;
    }

    std::wostringstream m_out;
    std::wostringstream m_err;
    std::wstreambuf* m_oldOut = nullptr;
    std::wstreambuf* m_oldErr = nullptr;
    std::shared_ptr<nvs::logger::FlexibleLogger> m_logger;
};

}  // namespace logger_test
