// The version, update and flag functions of the "GameUtil" library: the
// assets folders, the version files, the patcher's resource versions, the
// build information, the entry configuration's modes, the directory refresh
// and its texts, the update background dialog, the scene-pack application,
// and the setters of the next-run flag files.
#include "host/EntryPoint.h"
#include "host/KTGame.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "net/vexo/DirClient.h"
#include "resources/StreamingAssetHelper.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"
#include "update/GameUpdateManager.h"
#include "update/Patcher.h"
#include "update/PlatformConfig.h"
#include "update/ProgramUpdate.h"
#include "update/ResourceUpdate.h"

#include <pugixml.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace GameLuaConventions;
using PatcherSpace::Patcher;

namespace
{

// Parses a version file of the streaming assets into document; false when
// the file is missing or empty. Throws std::runtime_error naming the file
// when it is no XML or has no root element.
bool LoadVersionFile(const std::string& file, pugi::xml_document& document)
{
    // A missing file and an empty one are treated alike and left for the caller to judge:
    // GetBundleVersionInfo carries on with defaults, while RequireVersionRoot turns the same
    // answer into an error.
    const std::optional<std::string> text = StreamingAssetHelper::ReadFileText(file);
    if (!text || text->empty())
        return false;
    // The parser works on its own copy of the bytes, so the document stays valid after the local
    // text is gone.
    const pugi::xml_parse_result parsed =
        document.load_buffer(text->data(), text->size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        throw std::runtime_error(file + " is not well-formed: " + parsed.description());
    if (!document.document_element())
        throw std::runtime_error(file + " has no root element");
    return true;
}

// The root element of a version file that must be there.
pugi::xml_node RequireVersionRoot(const std::string& file, pugi::xml_document& document)
{
    if (!LoadVersionFile(file, document))
        throw std::runtime_error(file + " cannot be read");
    // The node is only a handle into the document. The caller owns the document and must keep it
    // alive for as long as it reads from the node.
    return document.document_element();
}

// Only absence is an error; an attribute with an empty value is returned as an empty string. The
// result is a copy, so it outlives the document.
std::string RequireAttribute(const pugi::xml_node& node, const char* name, const std::string& file)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        throw std::runtime_error(file + ": the element \"" + node.name() + "\" has no attribute \"" + name +
                                 "\"");
    return attribute.value();
}

// Takes the first child of that name and ignores later ones. Like its parent, the returned node is
// valid only while the document lives.
pugi::xml_node RequireChild(const pugi::xml_node& node, const char* name, const std::string& file)
{
    const pugi::xml_node child = node.child(name);
    if (!child)
        throw std::runtime_error(file + ": the element \"" + node.name() + "\" has no child \"" + name +
                                 "\"");
    return child;
}

void PushOptionalText(lua_State* L, const std::optional<std::string>& text)
{
    // An empty string is still pushed as a string; nil is kept for no value at all, so Lua can
    // tell the two apart.
    if (text)
        PushBytes(L, *text);
    else
        LuaDLL::lua_pushnil(L);
}

// A flag setter's one boolean argument; anything else raises
// "<errorName>: #1 param must be boolean".
bool CheckFlagArgument(lua_State* L, const char* errorName)
{
    // Stricter than Lua's truth rule: nil, a missing argument or the number 1 is refused instead
    // of being read as false or true.
    if (!LuaDLL::lua_isboolean(L, 1))
        ThrowNumberedParamError(errorName, 1, "boolean");
    return LuaDLL::lua_toboolean(L, 1);
}

// The first name appears only in the error message and the second selects the flag. The argument
// is checked before the settings are touched, so a bad call changes no flag.
int SetFlag(lua_State* L, const char* functionName, const std::string& flagName)
{
    const bool on = CheckFlagArgument(L, functionName);
    KTGame::EntrySettings().SetFileFlag(flagName, on);
    return 0;
}

// Runs on after the Lua call that started it has returned. It therefore takes the callback as a
// registry reference, not as a stack position, which would no longer be valid when it resumes.
Ostrel::Routine RefreshDirInfoRoutine(int callbackRef)
{
    // Suspends here until the directory request has finished; the success test below is meaningful
    // only afterwards.
    co_yield ProgramUpdate::GetDirInfoOnceCoroutine(false, false);
    const bool gotInfo = VEXO::DirClient::GetInstance()->HasGotInfo();
    // The Lua state is obtained together with the callback after the wait, instead of being
    // carried over from the starting call.
    lua_State* L = nullptr;
    // Without a callback to push, the routine ends here; the request itself has already run.
    if (!PushOnceCallback(L, callbackRef))
        co_return;
    // The function already lies on the stack, so its one argument goes on top before the call,
    // which expects no results.
    LuaDLL::lua_pushboolean(L, gotInfo);
    LuaState::Call(L, 1, 0);
}

} // namespace

// ---- Paths and versions ----

int GameLuaInterface::GetAssetsPath(lua_State* L)
{
    PushBytes(L, KTGame::EntrySettings().AssetsPath());
    return 1;
}

int GameLuaInterface::GetAssetsPathEx(lua_State* L)
{
    // Missing arguments read as false, so a call without any asks for the path with both options
    // off.
    const bool usePrologueRes = LuaDLL::lua_toboolean(L, 1);
    const bool previewMode = LuaDLL::lua_toboolean(L, 2);
    PushBytes(L, KTGame::EntrySettings().GetAssetPath(usePrologueRes, previewMode));
    return 1;
}

int GameLuaInterface::GetBundleVersionInfo(lua_State* L)
{
    static const std::string kFile = "boundleversioninfo.xml";
    std::string version;
    int code = 0;
    pugi::xml_document document;
    // A missing or empty file is no error here: Lua gets an empty version and code 0. A file that
    // exists must be complete, since broken XML or a missing attribute throws.
    if (LoadVersionFile(kFile, document))
    {
        const pugi::xml_node root = document.document_element();
        version = RequireAttribute(root, "boundle_version", kFile);
        // The second argument is the fallback for text that gives no number, matching the 0 used
        // when there is no file.
        code = EntryPointSettings::strToInt(RequireAttribute(root, "boundle_version_code", kFile), 0);
    }
    PushBytes(L, version);
    LuaDLL::lua_pushinteger(L, code);
    return 2;
}

int GameLuaInterface::GetProgramCurrentVersionInfo(lua_State* L)
{
    static const std::string kFile = "config/local_version.xml";
    pugi::xml_document document;
    const pugi::xml_node root = RequireVersionRoot(kFile, document);
    // All three texts are read before the first push, so a missing element or attribute throws
    // with nothing half-returned on the stack.
    const std::string value = RequireAttribute(root, "value", kFile);
    const pugi::xml_node description = RequireChild(root, "description", kFile);
    const std::string name = RequireAttribute(description, "name", kFile);
    const std::string content = RequireAttribute(description, "content", kFile);
    PushBytes(L, value);
    PushBytes(L, name);
    PushBytes(L, content);
    return 3;
}

int GameLuaInterface::GetBaseLocalResourceVersion(lua_State* L)
{
    static const std::string kFile = "res_base/res_base_version.xml";
    pugi::xml_document document;
    // The document is a named local because the root node points into it while the attribute is
    // being read; the pushed text is already a copy.
    PushBytes(L, RequireAttribute(RequireVersionRoot(kFile, document), "value", kFile));
    return 1;
}

int GameLuaInterface::GetLocalResourceVersion(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, Patcher::instance().loadLocalVersion());
    return 1;
}

int GameLuaInterface::GetLocalResourceVersion2(lua_State* L)
{
    Patcher& patcher = Patcher::instance();
    int version = patcher.loadLocalVersion();
    // Anything below 1 counts as no version. Outside offline play such a value is returned as it
    // is, without a second attempt.
    if (version < 1 && GameUpdateManager::Instance().bOfflinePlay())
    {
        // Offline play never configured the patcher: ask it with the local
        // configuration of the update flow.
        PatcherSpace::PatcherConfig config;
        ResourceUpdate::FakeFillPatcherConfig(false, false, config);
        // The order matters: the configuration is filled before Init, the version is read again
        // while the patcher is set up, and Release follows the read. If the first read gave 0 and
        // the second gives 37, Lua receives 37.
        patcher.Init(config);
        version = patcher.loadLocalVersion();
        patcher.Release();
    }
    LuaDLL::lua_pushinteger(L, version);
    return 1;
}

int GameLuaInterface::GetLocalorBaseResourceVersion(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, Patcher::instance().getLocalVersionNumber());
    return 1;
}

int GameLuaInterface::GetBuildSvnInfo(lua_State* L)
{
    EntryPoint& entry = RequireEntry();
    const EntryPointSettings::SvnInfoMap& revisions = entry.GetBuildSvnVersionInfo();
    const std::string url = entry.GetBuildSvnUrl();
    LuaDLL::lua_newtable(L);
    for (const auto& [name, revision] : revisions)
    {
        LuaDLL::lua_pushinteger(L, revision);
        // Each revision is stored under its name plus a suffix, so an entry "client" becomes
        // "clientSvnRevision". The table sits at -2 because the value lies above it; setting the
        // field pops the value and leaves the table on top for the next round.
        LuaDLL::lua_setfield(L, -2, std::string_view(name + "SvnRevision"));
    }
    // An empty address leaves the key out, so Lua reads nil instead of an empty string.
    if (!url.empty())
    {
        PushBytes(L, url);
        LuaDLL::lua_setfield(L, -2, "SvnUrl");
    }
    return 1;
}

int GameLuaInterface::GetSpecialRegion(lua_State* L)
{
    PushBytes(L, PlatformConfig::GetSpecialRegion());
    return 1;
}

int GameLuaInterface::GetUpdateAddresses(lua_State* L)
{
    const std::vector<std::string> addresses = ResourceUpdate::GetUpdateAddresses();
    // The table is created with room for all addresses. Without any address Lua still gets a
    // table, an empty one, and can loop over it without a nil test.
    LuaDLL::lua_createtable(L, static_cast<int>(addresses.size()), 0);
    for (std::size_t i = 0; i < addresses.size(); ++i)
    {
        PushBytes(L, addresses[i]);
        // Lua arrays start at 1, so the address at index 0 goes to slot 1. The store also pops the
        // value, which keeps the table on top.
        LuaDLL::lua_rawseti(L, -2, static_cast<std::int64_t>(i + 1));
    }
    return 1;
}

int GameLuaInterface::get_verionFlag_ExtraceResBaseFixed(lua_State* L)
{
    // The answer is constant and depends on no state or argument, as with the two flag functions
    // that follow.
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}

int GameLuaInterface::get_verionFlag_AfterXCode10(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}

int GameLuaInterface::get_versionFlag_BeHurtMsgAddSkillId(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}

// ---- Modes and states ----

int GameLuaInterface::IsAutoStatPrologueRes(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, KTGame::EntrySettings().IsPrologueResAutoStatEnabled());
    return 1;
}

int GameLuaInterface::IsEvaluation(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, KTGame::EntrySettings().IsEvaluation());
    return 1;
}

int GameLuaInterface::IsForceGuest(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, KTGame::EntrySettings().IsForceGuest());
    return 1;
}

int GameLuaInterface::IsNoResourceUpdate(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, KTGame::EntrySettings().IsNoResourceUpdate());
    return 1;
}

int GameLuaInterface::IsOfflineInResUpdated(lua_State* L)
{
    // The same state decides in GetLocalResourceVersion2 whether the patcher is set up
    // temporarily.
    LuaDLL::lua_pushboolean(L, GameUpdateManager::Instance().bOfflinePlay());
    return 1;
}

// ---- Directory server and update control ----

int GameLuaInterface::RefreshDirInfo(lua_State* L)
{
    // Returns to Lua without a result. The argument is kept under a reference that is handed to
    // the routine, which later passes the outcome to it as a single boolean.
    StartEntryRoutine(RefreshDirInfoRoutine(KeepValue(L, 1)));
    return 0;
}

int GameLuaInterface::GetServerList(lua_State* L)
{
    // Nil stands for no list available, and the two functions below answer in the same way for the
    // version and the version list.
    PushOptionalText(L, VEXO::DirClient::GetServerList());
    return 1;
}

int GameLuaInterface::GetDirVersion(lua_State* L)
{
    PushOptionalText(L, VEXO::DirClient::GetVersion());
    return 1;
}

int GameLuaInterface::GetDirVersionList(lua_State* L)
{
    PushOptionalText(L, VEXO::DirClient::GetVersionList());
    return 1;
}

int GameLuaInterface::ApplyScenePack(lua_State* L)
{
    const std::string packPath = CheckStringParam(L, "ApplyScenePack", 1);
    // Only starts the work and returns nothing. Scripts follow it through
    // GetApplyScenePackProgress, which reads the same patcher instance.
    Patcher::instance().startLocalSceneUpdate(packPath);
    return 0;
}

int GameLuaInterface::GetApplyScenePackProgress(lua_State* L)
{
    const Patcher& patcher = Patcher::instance();
    // Progress is returned first and the error code second, as a plain integer, so one poll shows
    // both how far the work is and whether it failed.
    LuaDLL::lua_pushnumber(L, patcher.getTotalProgress());
    LuaDLL::lua_pushinteger(L, static_cast<std::int64_t>(patcher.getErrorCode()));
    return 2;
}

int GameLuaInterface::GetGameUpdateBackgroundDialog(lua_State* L)
{
    // The count of results comes from the push itself, so no separate number is returned here.
    return LuaStatic::AddSceneObject2Lua(L, GameUpdateManager::Instance().GetBackgroundDialog());
}

int GameLuaInterface::DestroyGameUpdateBackgroundDialog(lua_State*)
{
    GameUpdateManager::Instance().DestroyBackgroundDialog();
    return 0;
}

// ---- Flag setters ----

int GameLuaInterface::SetGameResReadyFlag(lua_State* L)
{
    // The first name must match what scripts call, since it is what they see in an argument error;
    // the flag's own name comes from the entry settings. The setters below follow the same
    // pattern.
    return SetFlag(L, "SetGameResReadyFlag", EntryPointSettings::GetPrologueGameResReadyFlagName());
}

int GameLuaInterface::SetForceShowPrologueFlag(lua_State* L)
{
    return SetFlag(L, "SetForceShowPrologueFlag", EntryPointSettings::GetForceShowPrologueFlagName());
}

int GameLuaInterface::SetOrvelResLoadStatFlag(lua_State* L)
{
    return SetFlag(L, "SetOrvelResLoadStatFlag", EntryPointSettings::GetOrvelFileLoadStatsFlagName());
}

int GameLuaInterface::SetPrologueDevModeFlag(lua_State* L)
{
    return SetFlag(L, "SetPrologueDevModeFlag", EntryPointSettings::GetPrologueDevModeFlagName());
}

int GameLuaInterface::SetGameRestartedFlag(lua_State* L)
{
    return SetFlag(L, "SetGameRestartedFlag", EntryPointSettings::GetGameRestartedFlagName());
}

int GameLuaInterface::SetRunAsNormalVersionOnRWGAFlag(lua_State* L)
{
    // This flag has its own setter in the entry settings and so does not go through SetFlag. The
    // argument gets the same strict boolean check, which raises its error before the setter runs.
    KTGame::EntrySettings().SetRunAsNormalVersionOnRWGAFlag(
        CheckFlagArgument(L, "SetRunNormalVersionOnRWGAFlag"));
    return 0;
}
