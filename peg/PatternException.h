// The two error types of the pattern library: PatternException for errors of
// use (bad arguments, unset proxies, unbound dynamic patterns, ...) and
// PatternImplementException for broken internal invariants.
#pragma once

#include <stdexcept>
#include <string>

namespace peg
{

class PatternException : public std::runtime_error
{
public:
    explicit PatternException(const std::string& message) : std::runtime_error(message) {}
};

class PatternImplementException : public std::runtime_error
{
public:
    explicit PatternImplementException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace peg
