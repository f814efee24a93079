#pragma once

#include <memory>

#include <boost/thread/once.hpp>

namespace nvs
{
namespace crypto
{
// Holds one initialisation of the container-signature library for as long as
// it lives. The process keeps exactly one, made by the first adapter object
// that needs the library and released at exit, so the library's own counter
// stays at 1 for the life of the process.
class JvtInitializer
{
public:
    // Throws JvtException "Failed to initialize JVT Library" with the
    // library's result when the library refuses.
    JvtInitializer();
    // De-initialises; a refusal at exit is of no use to anyone and is ignored.
    virtual ~JvtInitializer();
    JvtInitializer(const JvtInitializer&) = delete;
    JvtInitializer& operator=(const JvtInitializer&) = delete;

    // Makes sure the process holds its initializer. Safe from any thread:
    // one caller initialises while the others wait. When the initialisation
    // throws, nothing is kept and the exception reaches the caller, so the
    // next call tries again.
    static void initializeJvt();

private:
    static boost::once_flag s_initFlag;
    // Destroyed at exit, which runs ~JvtInitializer.
    static std::shared_ptr<JvtInitializer> s_jvtInitializer;
};
}  // namespace crypto
}  // namespace nvs
