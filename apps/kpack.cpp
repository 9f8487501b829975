// kpack: the pack tool. Builds a pack file from a folder, lists the entries
// of a pack, checks that every entry of a pack reads back whole and writes
// bundle files from their descriptions.
#include "platform/native/PackFile.h"
#include "platform/native/PackWriter.h"
#include "resources/BundleFileWriter.h"
#include "util/StringUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Turns the first argument into one of four commands and hands it the remaining ones; what the
// command returns becomes the exit status, 0 for success, 1 for failed work and 2 for wrong usage.
// Building lists and sorts the folder first, then drives the writer through Open, one Add per file
// and Finish. Listing and checking share one way of opening a pack, while bundling uses no pack at
// all and converts a text description in memory before it writes. Errors go to stderr, results to
// stdout.
constexpr const char* Usage = R"(usage:
  kpack build OUT.png DIR [--root PREFIX] [--compress-ext EXT,EXT...]
      Packs every regular file below DIR. An entry's logical path is its path
      relative to DIR, behind PREFIX/ when --root is given, in unified form
      (lower case, "/" separators). Files whose extension is listed in
      --compress-ext (such as lua,xml) are stored compressed with zlib; the
      others are stored raw. A file named NAME@VARIANT is the copy of NAME
      for the package variant VARIANT.
  kpack list PACK
      Prints one line per entry: path, "stored" or "compressed", offset,
      stored size and original size.
  kpack check PACK
      Reads every entry of PACK whole; exits with 1 at the first that fails.
  kpack bundle OUT.rzbext DESC
      Writes the bundle file (client header and engine body) that the text
      description DESC gives (resources/BundleFileWriter.h).
  kpack --help
      Prints this text.
)";

// Returns the status as well as printing, so that a caller can leave with a single return
// statement.
int UsageError(const std::string& message)
{
    std::cerr << "kpack: " << message << "\n" << Usage;
    return 2;
}

// Cuts the list at its commas and normalizes each piece to the form ExtensionOf returns, so that
// Build can compare the two directly. Empty pieces are dropped: ".LUA,,xml" gives "lua" and "xml".
std::set<std::string> ParseExtensions(std::string_view list)
{
    std::set<std::string> extensions;
    while (!list.empty())
    {
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        // After the last item the list becomes empty, which ends the loop; adding 1 to npos would
        // wrap to 0 and start over.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (!item.empty() && item.front() == '.')
            item.remove_prefix(1);
        if (!item.empty())
            extensions.insert(StringUtility::BetterToLower(std::string(item)));
    }
    return extensions;
}

// The lower-case extension of a file without its dot; a variant copy
// (NAME@VARIANT) has the extension of NAME.
std::string ExtensionOf(const fs::path& file)
{
    // Only the file name is examined, so a dot or "@" in a folder name has no effect.
    std::string name = file.filename().string();
    if (const std::size_t at = name.rfind('@'); at != std::string::npos)
        name.resize(at);
    const std::size_t dot = name.rfind('.');
    // The empty result for a name without a dot matches nothing in the set, as ParseExtensions
    // inserts no empty item; such files are stored raw.
    return dot == std::string::npos ? std::string() : StringUtility::BetterToLower(name.substr(dot + 1));
}

bool ReadFile(const fs::path& file, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Build(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return UsageError("build needs OUT.png and DIR");
    const fs::path out = args[0];
    const fs::path dir = args[1];
    std::string root;
    std::set<std::string> compressed;
    for (std::size_t i = 2; i < args.size(); ++i)
    {
        // Both options take a value, so this check comes before the option's name is looked at.
        // Given twice, an option keeps its last value; extension lists are not merged.
        if (i + 1 >= args.size())
            return UsageError("option " + args[i] + " needs a value");
        if (args[i] == "--root")
            root = args[++i];
        else if (args[i] == "--compress-ext")
            compressed = ParseExtensions(args[++i]);
        else
            return UsageError("unknown option " + args[i]);
    }
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
    {
        std::cerr << "kpack: " << dir.string() << " is not a folder\n";
        return 1;
    }
    std::vector<fs::path> files;
    // A failed step sets ec and ends the loop; the check after it then refuses to pack a partial
    // listing.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    {
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    if (ec)
    {
        std::cerr << "kpack: cannot list " << dir.string() << ": " << ec.message() << "\n";
        return 1;
    }
    // Directory iteration has no specified order; sorting gives the entries the same order on
    // every run over the same tree.
    std::sort(files.begin(), files.end());

    PackWriter writer;
    std::string error;
    // The listing is complete by now, so a pack newly created below DIR does not become an entry
    // of itself.
    if (!writer.Open(out, error))
    {
        std::cerr << "kpack: " << error << "\n";
        return 1;
    }
    std::size_t compressedCount = 0;
    // One buffer serves all files; ReadFile replaces its contents rather than appending.
    std::vector<std::uint8_t> bytes;
    for (const fs::path& file : files)
    {
        const std::string relative = file.lexically_relative(dir).generic_string();
        // For DIR "assets", root "game" and the file "assets/Lua/Main.lua" this gives
        // "game/Lua/Main.lua"; the letter case is passed to the writer unchanged.
        const std::string logical = root.empty() ? relative : root + "/" + relative;
        const bool compress = compressed.contains(ExtensionOf(file));
        if (!ReadFile(file, bytes))
        {
            std::cerr << "kpack: cannot read " << file.string() << "\n";
            return 1;
        }
        if (!writer.Add(logical, bytes, compress, error))
        {
            std::cerr << "kpack: " << error << "\n";
            return 1;
        }
        compressedCount += compress ? 1 : 0;
    }
    // The success message waits for Finish; the error returns in the loop above leave without
    // calling it.
    if (!writer.Finish(error))
    {
        std::cerr << "kpack: " << error << "\n";
        return 1;
    }
    std::cout << "packed " << files.size() << " entries (" << compressedCount << " compressed) into "
              << out.string() << "\n";
    return 0;
}

// Reads args[0] unchecked, so callers verify the argument count first. On failure it has already
// printed the reason, and the caller only returns 1; an empty error text with a null pack is
// reported as a missing file.
std::shared_ptr<PackFile> OpenPack(const std::vector<std::string>& args)
{
    std::string error;
    std::shared_ptr<PackFile> pack = PackFile::Open(args[0], error);
    if (!pack)
        std::cerr << "kpack: " << args[0] << ": " << (error.empty() ? "no such file" : error) << "\n";
    return pack;
}

int List(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError("list needs one PACK");
    const std::shared_ptr<PackFile> pack = OpenPack(args);
    if (!pack)
        return 1;
    for (const PackEntry& entry : pack->Entries())
    {
        std::cout << entry.path << "\t" << (entry.compressed ? "compressed" : "stored") << "\t"
                  << entry.offset << "\t" << entry.storedSize << "\t" << entry.originalSize << "\n";
    }
    return 0;
}

int Check(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError("check needs one PACK");
    const std::shared_ptr<PackFile> pack = OpenPack(args);
    if (!pack)
        return 1;
    const std::vector<PackEntry> entries = pack->Entries();
    for (const PackEntry& entry : entries)
    {
        void* data = nullptr;
        std::int32_t length = 0;
        std::string error;
        if (!pack->ReadAll(entry, &data, &length, error))
        {
            std::cerr << "kpack: " << args[0] << ": " << entry.path << ": " << error << "\n";
            return 1;
        }
        // ReadAll hands over a buffer that the caller must release with free. Releasing it in each
        // round keeps a large pack from piling up in memory.
        std::free(data);
    }
    std::cout << args[0] << ": " << entries.size() << " entries OK\n";
    return 0;
}

int Bundle(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return UsageError("bundle needs OUT.rzbext and DESC");
    std::ifstream in(args[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "kpack: cannot read " << args[1] << "\n";
        return 1;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> bytes;
    try
    {
        // The description's own folder goes along with the text: for "ui/menu.txt" that is "ui".
        bytes = BundleFileWriter::FromDescription(description,
                                                  std::filesystem::path(args[1]).parent_path().string());
    }
    catch (const std::invalid_argument& e)
    {
        std::cerr << "kpack: " << args[1] << ": " << e.what() << "\n";
        return 1;
    }
    // The output is opened only after the conversion, so a description that is refused leaves an
    // existing file as it was.
    std::ofstream out(args[0], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open also fails the write, so this one check covers both.
    if (!out)
    {
        std::cerr << "kpack: cannot write " << args[0] << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Skips the program name; the min keeps the range valid and empty when argc is 0.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.empty())
        return UsageError("no command");
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help")
    {
        std::cout << Usage;
        return 0;
    }
    if (command == "build")
        return Build(rest);
    if (command == "list")
        return List(rest);
    if (command == "check")
        return Check(rest);
    if (command == "bundle")
        return Bundle(rest);
    return UsageError("unknown command " + command);
}
