// AFilePackageDiffUtility: the package variant (diff name) that the start-up
// hands to the native package file system before mounting, and the switch
// that the next run reads: "afile_diff_name.xml" in the assets folder, or
// when that is missing the language default of the streaming asset
// "config/afile_default_diff_name_config.xml" (evaluation builds take its
// evaluation variant). The variant is decided once per process. Main thread
// only.
#pragma once

#include "luabridge/HostType.h"
#include "util/NullableString.h"

#include <string>

class AFilePackageDiffUtility
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~AFilePackageDiffUtility() = default;

    // The assets folder joined with "afile_diff_name.xml"; throws
    // std::runtime_error "AssetsPath not set when GetDiffConfigPath" without
    // an assets folder.
    static std::string GetDiffConfigPath();
    static void SetDiffNameForNextRun(const KTString& diffName);
    // Replaces the file by <afile_diff_name diff_name="NAME" /> and a line
    // break; a write error is logged as an exception. A null name, or one
    // holding a character that needs escaping in an XML attribute (& < > "
    // ') or a control character, throws ArgumentException before anything
    // is written.
    static void WriteDiffNameConfigFile(const std::string& configFilePath, const KTString& diffName);
    static KTString GetDiffNameForNextRun();
    // The file's root attribute diff_name (null when missing), or when the
    // file does not exist GetDefaultDiffName(). Malformed XML gives the
    // empty text silently; any other error is logged and gives the empty
    // text.
    static KTString ReadDiffNameConfigFile(const std::string& configFilePath);
    // The variant of this run: decided at the first call and kept (a null
    // result is not kept).
    static KTString GetDiffName();
    // The default configuration's evaluation_diff_name (empty without a
    // root element). Errors reach the caller.
    static KTString GetEvaluationDiffName();
    // The diff_name of the first system_langauage child whose language_name
    // is the device's language, else the root's default_diff_name (empty
    // without a root element). Children naming no language are logged and
    // skipped. Errors reach the caller.
    static KTString GetDefaultDiffName();

    // Forgets the cached variant.
    static void InitStaticFields() { s_diffName = nullptr; }
    // The game-stop reset: the variant lives for the whole process, across
    // restarts, so it does nothing.
    static void ClearStaticState() {}

private:
    static inline KTString s_diffName;
};

KT_HOST_TYPE(AFilePackageDiffUtility);
