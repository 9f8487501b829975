// PathRule: the one normal form of resource paths that the client and the
// native package file system key their look-ups by, so that both agree on
// every device: locale-independent lower-casing and "/" as the only
// separator.
#pragma once

#include <string>

class PathRule
{
public:
    // `str` lower-cased by the simple lower-case mapping of every character
    // when it holds an upper-case letter (category Lu); otherwise `str`
    // itself, moved through without a copy. Malformed bytes stay as they are.
    static std::string BetterToLower(std::string str);
    // BetterToLower, then every backslash replaced by "/"; nothing else
    // changes (no trimming, no collapsing of separators, "." and ".." kept).
    static std::string UnifyPath(std::string path);
};
