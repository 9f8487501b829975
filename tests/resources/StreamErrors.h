// The message of the error of type E that a stream operation raises, or
// "<none>" when it raises nothing, for the stream tests.
#pragma once

#include <functional>
#include <string>

template <typename E> std::string ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const E& e)
    {
        return e.what();
    }
    return "<none>";
}
