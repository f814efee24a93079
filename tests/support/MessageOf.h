#pragma once

// messageOf runs |action| and returns the what() text of the Exception it
// throws; another exception type or no exception at all gives a text that
// says so, so a comparison of messages also catches the wrong kind of failure.

#include <exception>
#include <string>
#include <type_traits>

namespace nvs_test
{
template <typename Exception, typename Action> std::string messageOf(Action action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        // One handler, so that Exception may be std::exception itself.
        if constexpr (std::is_same_v<Exception, std::exception>)
            return e.what();
        else if (dynamic_cast<const Exception*>(&e) != nullptr)
            return e.what();
        return std::string("unexpected exception type: ") + e.what();
    }
    return "no exception";
}
}  // namespace nvs_test
