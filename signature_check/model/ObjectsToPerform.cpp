/*
 * Builds the default selection for one path: only that path, every other field neutral.
 */
#include "ObjectsToPerform.h"

namespace nvs
{
ObjectsToPerform::ObjectsToPerform(const std::wstring& path)
    : objects(1, path), recursive(false), maxFiles(0xFFFFFFFFu), handlerFlag1(false), sorted(false),
      handlerFlag2(false), skipSymlinks(false)
{
}
}  // namespace nvs
