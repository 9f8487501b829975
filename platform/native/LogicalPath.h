// The one rule by which the package file system matches logical paths, and
// the quoting of outside text in its warnings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class LogicalPath
{
public:
    // The unified form of a logical path: PathRule::UnifyPath (lower
    // case, backslashes as "/") with empty and "." components dropped.
    // Nothing for a refused path: one holding a NUL character or malformed
    // UTF-8, one that begins with "/" (or a backslash), or one with a ".."
    // component. An empty result names no file.
    static std::optional<std::string> Unify(std::string_view path);

    // The text between single quotes, with control characters and bytes of
    // malformed UTF-8 shown as "\xNN", so that one warning stays one line.
    static std::string Quoted(std::string_view text);
};
