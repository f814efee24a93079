/*
 * Implements the shared test helpers: a one-time switch to the program's UTF-8 locale, a temporary
 * directory tied to an object's life, whole-file write and read, a byte pattern, and log capture.
 * TempDir, LogCapture and makeLogger each install the locale first, so paths and wide messages
 * convert as UTF-8 whichever of them runs first. LogCapture adds a synchronous sink to the global
 * logging core. The sink's backend and the capture object share one mutex-guarded record list, so
 * records() copies it while logging may continue.
 */
#include "FilesTestSupport.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <locale>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <boost/locale/generator.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>

namespace fs = boost::filesystem;

namespace files_test
{
void useProgramLocale()
{
    // The static local is initialised once by the lambda, thread-safely under C++11, so later
    // calls do nothing.
    static const bool done = []
    {
        std::locale utf8 = boost::locale::generator().generate("C.UTF-8");
        // Takes numeric punctuation from the classic locale, so numbers format with no grouping
        // and a '.' decimal point while text stays UTF-8.
        std::locale program = utf8.combine<std::numpunct<char>>(std::locale::classic())
                                  .combine<std::numpunct<wchar_t>>(std::locale::classic());
        std::locale::global(program);
        // Makes boost::filesystem convert wide paths with this UTF-8 locale.
        fs::path::imbue(program);
        return true;
    }();
    (void)done;
}

TempDir::TempDir()
{
    useProgramLocale();
    // Each % becomes a random hex digit, so concurrent tests get distinct directories.
    m_path = fs::temp_directory_path() / fs::unique_path("nvs-files-test-%%%%-%%%%-%%%%");
    fs::create_directories(m_path);
    // Canonical, so that paths compared in the tests carry no link of the
    // temporary directory itself.
    m_path = fs::canonical(m_path);
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    boost::system::error_code error;
    fs::remove_all(m_path, error);
}

std::wstring TempDir::wide(const std::wstring& relative) const
{
    return (m_path / relative).wstring();
}

void writeFile(const fs::path& path, const std::string& content)
{
    if (path.has_parent_path())
    {
        fs::create_directories(path.parent_path());
    }
    std::ofstream stream(path.string(), std::ios::binary | std::ios::trunc);
    stream.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Checked once after the write, this covers both a failed open and a failed write.
    if (!stream)
    {
        throw std::runtime_error("test fixture: cannot write " + path.string());
    }
}

void writeFile(const fs::path& path, const std::vector<unsigned char>& content)
{
    writeFile(path, std::string(content.begin(), content.end()));
}

std::string readFile(const fs::path& path)
{
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream stream(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> patternBytes(size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        // Because 7 is odd, i*7 alone repeats every 256 bytes; i/251 shifts it by one every 251
        // bytes. Byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1.
        bytes[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

struct LogCapture::State
{
    mutable std::mutex mutex;
    std::vector<CapturedRecord> records;
};

namespace
{
class CaptureBackend : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding>
{
public:
    explicit CaptureBackend(std::shared_ptr<LogCapture::State> state) : m_state(std::move(state)) {}

    void consume(const boost::log::record_view& record)
    {
        CapturedRecord captured;
        // A missing or differently typed attribute becomes 99.
        captured.severity = boost::log::extract_or_default<nvs::logger::severity_level>(
            "Severity", record, nvs::logger::severity_level(99));
        captured.channel = static_cast<unsigned>(
            boost::log::extract_or_default<nvs::logger::channel>("Channel", record, nvs::logger::channel(99)));
        captured.message = boost::log::extract_or_default<std::wstring>("Message", record, std::wstring());
        // Extraction runs unlocked; only the append to the shared list is guarded.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->records.push_back(captured);
    }

private:
    std::shared_ptr<LogCapture::State> m_state;
};

typedef boost::log::sinks::synchronous_sink<CaptureBackend> CaptureSink;
boost::shared_ptr<CaptureSink> g_sink;
}  // namespace

LogCapture::LogCapture() : m_state(std::make_shared<State>())
{
    useProgramLocale();
    // Clears any core filter so that records of every severity reach the sink.
    boost::log::core::get()->reset_filter();
    g_sink = boost::make_shared<CaptureSink>(boost::make_shared<CaptureBackend>(m_state));
    boost::log::core::get()->add_sink(g_sink);
}

LogCapture::~LogCapture()
{
    // Detaches the sink, so records logged after this are no longer captured.
    boost::log::core::get()->remove_sink(g_sink);
    g_sink.reset();
}

std::vector<CapturedRecord> LogCapture::records() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->records;
}

std::vector<std::wstring> LogCapture::messagesContaining(const std::wstring& part) const
{
    std::vector<std::wstring> found;
    // Filters a locked snapshot from records(), so it holds the mutex only while copying.
    for (const CapturedRecord& record : records())
    {
        if (record.message.find(part) != std::wstring::npos)
        {
            found.push_back(record.message);
        }
    }
    return found;
}

nvs::logger::IFlexibleLoggerPtr makeLogger()
{
    useProgramLocale();
    return std::make_shared<nvs::logger::FlexibleLogger>();
}
}  // namespace files_test
