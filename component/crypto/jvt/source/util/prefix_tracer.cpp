#include <utility>

#include "jvt_classes.h"
#include "prefix_tracer.h"

namespace crypto
{
namespace jvt
{
namespace util
{

urx::intrusive_ptr<urx::ITracer> CreatePrefixTracer(urx::intrusive_ptr<urx::ITracer> tracer)
{
    return trace::CreatePrefixTracer(std::move(tracer), "jvt");
}

}  // namespace util
}  // namespace jvt
}  // namespace crypto
