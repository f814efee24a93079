#pragma once

// A fixture for the logger's file sinks: local time is UTC, every test has its
// own temporary directory, and the logging core is left as it was found (no
// sinks, no filter, the same global attributes).

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <codecvt>
#include <fstream>
#include <iterator>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/log/core/core.hpp>
#include <gtest/gtest.h>

#include "Logger"

namespace logger_test
{

// Local time is UTC from here on, for the clocks and for mktime alike.
inline void useUtcAsLocalTime()
{
    setenv("TZ", "UTC", 1);
    tzset();
}

inline std::string readFile(const boost::filesystem::path& path)
{
    std::ifstream file(path.string(), std::ios::binary);
    EXPECT_TRUE(file.is_open()) << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeFile(const boost::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path.string(), std::ios::binary);
    file << text;
}

// The regular files directly inside |directory|, sorted.
inline std::vector<boost::filesystem::path> filesIn(const boost::filesystem::path& directory)
{
    std::vector<boost::filesystem::path> files;
    if (!boost::filesystem::is_directory(directory))
        return files;
    for (const auto& entry : boost::filesystem::directory_iterator(directory))
    {
        if (boost::filesystem::is_regular_file(entry.status()))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class LogFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        useUtcAsLocalTime();
        m_dir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("nvs-log-%%%%-%%%%-%%%%");
        boost::filesystem::create_directories(m_dir);
        m_savedGlobals = boost::log::core::get()->get_global_attributes();
        // Sinks convert wide text with the global locale of their creation; the
        // program's is UTF-8.
        m_savedLocale = std::locale::global(std::locale(std::locale::classic(), new std::codecvt_utf8<wchar_t>()));
        nvs::logger::FlexibleLogger::s_onlyUsefull = false;
        m_logger = std::make_shared<nvs::logger::FlexibleLogger>();
        boost::log::core::get()->reset_filter();
    }

    void TearDown() override
    {
        m_logger.reset();
        // Sinks close their files when the core lets them go.
        const auto core = boost::log::core::get();
        core->remove_all_sinks();
        core->reset_filter();
        core->set_global_attributes(m_savedGlobals);
        std::locale::global(m_savedLocale);
        nvs::logger::FlexibleLogger::s_onlyUsefull = false;
        boost::system::error_code ec;
        boost::filesystem::remove_all(m_dir, ec);
    }

    // Flushes and closes every file sink's file by removing the sinks.
    static void closeAllSinks() { boost::log::core::get()->remove_all_sinks(); }

    boost::filesystem::path m_dir;
    boost::log::attribute_set m_savedGlobals;
    std::locale m_savedLocale;
    std::shared_ptr<nvs::logger::FlexibleLogger> m_logger;
};

}  // namespace logger_test
