// The package variant of this run and the variant file of the next.
#include "host/AFilePackageDiffUtility.h"

#include "host/EntryPointParam.h"
#include "host/EntryPointSettings.h"
#include "host/KTGame.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/DeviceServices.h"
#include "resources/StreamingAssetHelper.h"
#include "util/ArgumentErrors.h"
#include "util/PathCombine.h"
#include "util/StopGameCleaner.h"

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace
{

// Runs during static initialization; the bool is there so that the call can stand at namespace
// scope. The registered reset has an empty body, so a game stop leaves s_diffName as it was, and
// only InitStaticFields drops it.
[[maybe_unused]] const bool s_resetRegistered =
    StopGameCleaner::Register(&AFilePackageDiffUtility::ClearStaticState);

constexpr const char* kDefaultConfigFile = "config/afile_default_diff_name_config.xml";

// Text that is not well-formed XML.
class XmlSyntaxError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

void Parse(pugi::xml_document& doc, const std::string& text, const std::string& source)
{
    const pugi::xml_parse_result result = doc.load_string(text.c_str());
    // A text without a root element passes here, so that callers can answer it themselves through
    // document_element(); every other parse failure throws. The separate exception type lets
    // ReadDiffNameConfigFile tell bad syntax from other errors.
    if (!result && result.status != pugi::status_no_document_element)
        throw XmlSyntaxError(source + ": " + result.description());
}

KTString AttributeOrNull(const pugi::xml_node& node, const char* name)
{
    // A missing attribute gives null while diff_name="" gives an empty text, and callers pass that
    // difference on.
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? MakeKTString(attribute.value()) : nullptr;
}

// The root of the default configuration; an empty node without one.
pugi::xml_node DefaultConfigRoot(pugi::xml_document& doc)
{
    const std::optional<std::string> text = StreamingAssetHelper::ReadFileText(kDefaultConfigFile);
    if (!text)
        throw std::runtime_error(std::string("cannot read ") + kDefaultConfigFile);
    Parse(doc, *text, kDefaultConfigFile);
    // The node is only a handle into doc, which is why the caller owns the document and must keep
    // it alive while it uses the node.
    return doc.document_element();
}

bool NeedsEscaping(unsigned char c)
{
    // Comparing as unsigned char lets UTF-8 names through: the byte 0xE4 counts as 228, where a
    // signed char would hold -28 and fall below 0x20.
    return c < 0x20 || c == 0x7F || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
}

} // namespace

std::string AFilePackageDiffUtility::GetDiffConfigPath()
{
    const std::string& assetsPath = EntryPointParam::AssetsPath();
    if (assetsPath.empty())
        throw std::runtime_error("AssetsPath not set when GetDiffConfigPath");
    return PathCombine(assetsPath, "afile_diff_name.xml");
}

void AFilePackageDiffUtility::SetDiffNameForNextRun(const KTString& diffName)
{
    WriteDiffNameConfigFile(GetDiffConfigPath(), diffName);
}

void AFilePackageDiffUtility::WriteDiffNameConfigFile(const std::string& configFilePath,
                                                      const KTString& diffName)
{
    if (diffName == nullptr)
        throw ArgumentNullException("diffName");
    for (const char c : *diffName)
        if (NeedsEscaping(static_cast<unsigned char>(c)))
            throw ArgumentException("diffName", "the name cannot stand unescaped in an XML attribute");
    const std::string text = "<afile_diff_name diff_name=\"" + *diffName + "\" />\n";
    // Opening with trunc empties the existing file at once, so the checks on the name have to stay
    // above this line; a rejected name then leaves the previous choice in place.
    std::ofstream file(configFilePath, std::ios::binary | std::ios::trunc);
    if (file)
        file << text;
    // The flush pushes buffered bytes out while a failure can still be seen; left to the
    // destructor, a late write error would go unnoticed. The first test also covers a file that
    // did not open.
    if (!file || !file.flush())
        Ostrel::EngineLog::LogException("IOException: cannot write " + configFilePath);
}

KTString AFilePackageDiffUtility::GetDiffNameForNextRun()
{
    return ReadDiffNameConfigFile(GetDiffConfigPath());
}

KTString AFilePackageDiffUtility::ReadDiffNameConfigFile(const std::string& configFilePath)
{
    try
    {
        std::error_code error;
        // With the error_code overload a failed query returns false instead of throwing, so it is
        // handled like a missing file. The default lookup runs inside this try block: a syntax
        // error in the default configuration also ends as the empty text, and an unreadable one is
        // logged.
        if (!std::filesystem::exists(configFilePath, error))
            return GetDefaultDiffName();
        std::ifstream in(configFilePath, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A failed open sets the fail bit without the end-of-file bit and so throws here. An empty
        // file gets past this test and ends as the empty text, having no root element.
        if (!in && !in.eof())
            throw std::runtime_error("cannot read " + configFilePath);
        pugi::xml_document doc;
        Parse(doc, text, configFilePath);
        // A file without a root element is as malformed as a syntax error.
        if (!doc.document_element())
            return MakeKTString("");
        return AttributeOrNull(doc.document_element(), "diff_name");
    }
    catch (const XmlSyntaxError&)
    {
        // This handler must come before the general one, because XmlSyntaxError is itself a
        // std::exception and would otherwise be logged.
        return MakeKTString("");
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogException(e.what());
        return MakeKTString("");
    }
}

KTString AFilePackageDiffUtility::GetDiffName()
{
    if (s_diffName != nullptr)
        return s_diffName;
    // After a result is kept, SetDiffNameForNextRun changes the file but not the answer for this
    // run. An empty text is not null, so it is kept too. If the evaluation lookup throws, nothing
    // is assigned and the next call tries again.
    s_diffName = KTGame::EntrySettings().IsEvaluation() ? GetEvaluationDiffName() : GetDiffNameForNextRun();
    return s_diffName;
}

KTString AFilePackageDiffUtility::GetEvaluationDiffName()
{
    pugi::xml_document doc;
    const pugi::xml_node root = DefaultConfigRoot(doc);
    if (!root)
        return MakeKTString("");
    return AttributeOrNull(root, "evaluation_diff_name");
}

KTString AFilePackageDiffUtility::GetDefaultDiffName()
{
    pugi::xml_document doc;
    const pugi::xml_node root = DefaultConfigRoot(doc);
    if (!root)
        return MakeKTString("");
    const SystemLanguage device = DeviceServices::GetSystemLanguage();
    // The element name has to match the configuration file letter for letter, in this spelling.
    for (const pugi::xml_node& child : root.children("system_langauage"))
    {
        const pugi::xml_attribute name = child.attribute("language_name");
        const std::optional<SystemLanguage> language =
            name ? ParseSystemLanguage(name.value()) : std::optional<SystemLanguage>();
        // An entry without language_name takes the same path as one with an unknown name, so one
        // bad entry does not stop the search through the later ones.
        if (!language)
        {
            Ostrel::EngineLog::LogException(std::string("ArgumentException: no system language: ") +
                                            (name ? name.value() : "(missing)"));
            continue;
        }
        // The first match ends the search even when it has no diff_name: the result is then null,
        // not the root's default.
        if (*language == device)
            return AttributeOrNull(child, "diff_name");
    }
    return AttributeOrNull(root, "default_diff_name");
}

using LuaBind::StaticMethod;

// The Lua names are separate string literals, so renaming a C++ method does not rename it for
// scripts; both have to be changed together.
KT_BIND_CLASS(AFilePackageDiffUtility, HostObject, "AFilePackageDiffUtility", true,
              StaticMethod<&AFilePackageDiffUtility::GetDiffConfigPath>("GetDiffConfigPath"),
              StaticMethod<&AFilePackageDiffUtility::SetDiffNameForNextRun>("SetDiffNameForNextRun"),
              StaticMethod<&AFilePackageDiffUtility::WriteDiffNameConfigFile>("WriteDiffNameConfigFile"),
              StaticMethod<&AFilePackageDiffUtility::GetDiffNameForNextRun>("GetDiffNameForNextRun"),
              StaticMethod<&AFilePackageDiffUtility::ReadDiffNameConfigFile>("ReadDiffNameConfigFile"),
              StaticMethod<&AFilePackageDiffUtility::GetDiffName>("GetDiffName"),
              StaticMethod<&AFilePackageDiffUtility::GetEvaluationDiffName>("GetEvaluationDiffName"),
              StaticMethod<&AFilePackageDiffUtility::GetDefaultDiffName>("GetDefaultDiffName"),
              StaticMethod<&AFilePackageDiffUtility::InitStaticFields>("InitStaticFields"),
              StaticMethod<&AFilePackageDiffUtility::ClearStaticState>("ClearStaticState"));
