#include "JvtInitializer.h"

#include "JvtException.h"
#include "jvt.h"

namespace nvs
{
namespace crypto
{
boost::once_flag JvtInitializer::s_initFlag = BOOST_ONCE_INIT;
std::shared_ptr<JvtInitializer> JvtInitializer::s_jvtInitializer;

JvtInitializer::JvtInitializer()
{
    const JvtResult result = JvtInitializeLibrary();
    if (result < 0)
        throw JvtException(L"Failed to initialize JVT Library", result);
}

JvtInitializer::~JvtInitializer()
{
    (void)JvtDeInitializeLibrary();
}

void JvtInitializer::initializeJvt()
{
    // An exception out of the function leaves the flag unset (Boost's
    // call_once), so a refused initialisation is tried again next time.
    boost::call_once(s_initFlag,
                     []
                     {
                         if (!s_jvtInitializer)
                             s_jvtInitializer = std::make_shared<JvtInitializer>();
                     });
}
}  // namespace crypto
}  // namespace nvs
