#include "read_utils.h"

#include <string.h>

AsndResult AsndIsEqualCbs(const CBS* left, const CBS* right)
{
    if (left == NULL || right == NULL)
        return asndErrNotMatched;
    return CBS_mem_equal(left, CBS_data(right), CBS_len(right)) ? asndErrOk : asndErrNotMatched;
}

CBS AsndMakeCbs(const uint8_t* data, size_t size)
{
    CBS cbs;
    CBS_init(&cbs, data, size);
    return cbs;
}

CBS AsndMakeEmptyCbs(void)
{
    return AsndMakeCbs(NULL, 0);
}
