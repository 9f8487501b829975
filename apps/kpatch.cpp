// kpatch: the update server tool. Lays out the folder tree an update server
// serves to the resource patcher (docs/patch-format.md) from the pack files
// of successive resource versions.
#include "platform/native/NativeMd5.h"
#include "platform/native/PatchVersionList.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Parses all version arguments first, then walks them in order, hashing each named file and
// remembering the newest MD5 per path. From the second version on, a file whose hash differs from
// the remembered one is copied into that version's folder and listed. The list grows in memory and
// is written as version.txt at the very end, after the copies it describes.
constexpr const char* Usage = R"(usage:
  kpatch tree OUT PROJECT VERSION:PATH=FILE[,PATH=FILE...] [VERSION:...]...
      One argument per resource version, in ascending order of versions;
      each names the pack files of that version by their path below the
      resource folder (such as package/lua.png) and the file that holds
      them. The first version is the one clients start from. Writes
      OUT/PROJECT/version.txt, which lists for every later version the
      files that differ from the version before (size and MD5), and
      OUT/PROJECT/<version>/<path> for each of them. A path that names no
      file in a later version keeps its earlier bytes.
  kpatch --help
      Prints this text.
)";

int UsageError(const std::string& message)
{
    std::cerr << "kpatch: " << message << "\n" << Usage;
    return 2;
}

struct VersionFiles
{
    int version = 0;
    std::map<std::string, std::string> files; // path -> source file
};

// Splits at the first colon into number and file list. On failure it returns false with the reason
// in error, and out may be partly filled.
bool ParseVersion(const std::string& argument, VersionFiles& out, std::string& error)
{
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos)
    {
        error = "a version argument is VERSION:PATH=FILE,...: " + argument;
        return false;
    }
    try
    {
        std::size_t used = 0;
        out.version = std::stoi(argument.substr(0, colon), &used);
        // stoi stops at the first character it cannot use: for "3x:" it reads 3 with used at 1,
        // but the colon is at 2. The throw shares the handler for stoi's own failures, such as a
        // number out of range.
        if (used != colon || out.version < 0)
            throw std::invalid_argument("");
    }
    catch (const std::exception&)
    {
        error = "not a version number: " + argument.substr(0, colon);
        return false;
    }
    std::stringstream items(argument.substr(colon + 1));
    std::string item;
    // Nothing after the colon means no rounds, so "3:" is a version without files. An empty item
    // between two commas has no "=" and is refused.
    while (std::getline(items, item, ','))
    {
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos)
        {
            error = "a file is PATH=FILE: " + item;
            return false;
        }
        // The first "=" divides the item, so the source file's name may contain more of them but
        // the path may not.
        const std::string path = item.substr(0, equals);
        if (!PatchVersionList::IsSafeRelativePath(path))
        {
            error = "refused path: " + path;
            return false;
        }
        // A path named twice in one argument keeps the last source.
        out.files[path] = item.substr(equals + 1);
    }
    return true;
}

int Tree(const std::vector<std::string>& args)
{
    if (args.size() < 3)
        return UsageError("tree needs OUT, PROJECT and at least one version");
    const fs::path project = fs::path(args[0]) / args[1];
    std::vector<VersionFiles> versions;
    for (std::size_t i = 2; i < args.size(); ++i)
    {
        VersionFiles version;
        std::string error;
        if (!ParseVersion(args[i], version, error))
            return UsageError(error);
        // Equal numbers are refused too, gaps are allowed: 1, 3, 7 passes and 1, 3, 3 does not.
        if (!versions.empty() && version.version <= versions.back().version)
            return UsageError("versions must ascend");
        versions.push_back(std::move(version));
    }

    // Removes everything an earlier run left for this project, so source files must lie outside
    // this folder. The arguments are already parsed, so a usage error leaves the old tree alone.
    fs::remove_all(project);
    fs::create_directories(project);
    std::ostringstream list;
    list << "ktpatch 1\n";
    std::map<std::string, std::string> current; // path -> MD5 of its newest bytes
    for (std::size_t v = 0; v < versions.size(); ++v)
    {
        list << "version " << versions[v].version << "\n";
        for (const auto& [path, source] : versions[v].files)
        {
            std::int64_t size = 0;
            const std::optional<std::string> md5 = NativeFileMd5(source, size);
            if (!md5)
            {
                std::cerr << "kpatch: cannot read " << source << "\n";
                // version.txt is not written yet, so a run that ends here leaves the tree without
                // one.
                return 1;
            }
            const auto known = current.find(path);
            // Must be worked out before the next line stores the new hash, because known points at
            // the very element that line overwrites.
            const bool changed = known == current.end() || known->second != *md5;
            current[path] = *md5;
            // The first version only supplies hashes to compare with. Later ones are compared with
            // the newest bytes, not with all earlier ones: contents A, B, A over three versions
            // list the file in the second and in the third.
            if (v == 0 || !changed)
                continue;
            const fs::path target = project / std::to_string(versions[v].version) / path;
            fs::create_directories(target.parent_path());
            fs::copy_file(source, target, fs::copy_options::overwrite_existing);
            list << "file " << path << " " << size << " " << *md5 << "\n";
        }
    }
    // Binary mode keeps the line ends as "\n" on every platform.
    std::ofstream(project / "version.txt", std::ios::binary) << list.str();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.empty())
        return UsageError("no command");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        std::cout << Usage;
        return 0;
    }
    if (args[0] == "tree")
        return Tree(std::vector<std::string>(args.begin() + 1, args.end()));
    return UsageError("unknown command " + args[0]);
}
