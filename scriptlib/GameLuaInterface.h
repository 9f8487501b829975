// GameLuaInterface: the Lua library "GameUtil", the one table through which
// the scripts reach most client services.
//
// The library is one ordered table of its 254 names (GameLuaRegistry.cpp),
// each bound to a body of this class or to none while its function is not
// built; Register installs the bound ones and skips the others. The bodies
// live in area files (GameUtilCore.cpp, GameUtilResources.cpp, ...) and follow
// the shared conventions of GameLuaConventions.h. Every entry is a
// LuaCFunction trampoline around its body. Main thread only.
#pragma once

#include "luabridge/LuaL_Reg.h"
#include "platform/engine/Handle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct lua_State;
struct md5_ctx;
class AMemoryStream;
class BinaryReaderForLua;

namespace Ostrel
{
class Transform;
} // namespace Ostrel

namespace VEXO::Common
{
class Octets;
class OctetsStream;
} // namespace VEXO::Common

using GameLuaFuncs = std::vector<LuaL_Reg>;

// One name of the library in registration order and its function, or null
// while the function is not built.
struct GameLuaEntry
{
    const char* name;
    lua_CFunction func;
};

class GameLuaInterface
{
public:
    // Builds the bound entries of the table into Lua_funcs and installs them
    // as the global table "GameUtil" (an existing table keeps its other
    // fields). May run Lua metamethods: from host code outside a Lua C
    // function call it under LuaProtectedCall.
    static void Register(lua_State* L);

    // The entries of the last registration.
    static const GameLuaFuncs& Lua_funcs() { return m_Lua_funcs; }
    // All 254 names in registration order, bound or not.
    static std::span<const GameLuaEntry> Entries();

    // The game-stop reset: empties the protocol statistics and restores the
    // initial fields.
    static void ClearStaticState();
    static void InitStaticFields();

    // ---- Static state shared by the functions ----
    static inline bool m_bDefaultSyncIO = false;
    static inline bool m_bDefaultCreateImmediate = false;
    static inline bool m_bProtoStaticEnable = false;
    static inline std::map<int, int> protocols;
    static inline std::map<int, double> proto_times;
    // The hasher of md5, made on first use.
    static std::unique_ptr<md5_ctx> m_md5;

    // ---- Core functions and the registered no-ops ----
    static int PauseTrigger(lua_State* L);
    static int Sleep(lua_State* L);
    static int RestartGame(lua_State* L);
    static int StopGame(lua_State* L);
    static int IsInstanceOfType(lua_State* L);
    static int NewGUID(lua_State* L);
    static int ReleaseAll(lua_State* L);
    static int GenRandomSeed(lua_State* L);
    static int Go(lua_State* L);
    static int AvoidStripping(lua_State* L);
    static int SetProgress(lua_State* L);
    static int BeginSample(lua_State* L);
    static int EndSample(lua_State* L);
    static int UIReleaseInactive(lua_State* L);
    static int ShouldNotPlaySoundInChildren(lua_State* L);
    static int GetStringCacheSize(lua_State* L);
    static int SetWindowResizability(lua_State* L);
    static int VantixAddSceneData(lua_State* L);

    // ---- Resource functions ----
    static int SetDefaultSyncIO(lua_State* L);
    static int SetDefaultCreateImmidiate(lua_State* L);
    // SetLoadTimeLimit(seconds): the task queue's per-frame time limit; a
    // value that is not a number reads as 0.
    static int SetLoadTimeLimit(lua_State* L);
    static int SetCreateImmidiateThreshold(lua_State* L);
    static int SetSmallBundleLoadFromMemory(lua_State* L);
    static int SetFileLoaderLowPriority(lua_State* L);
    static int EnableIOLog(lua_State* L);
    static int GetIOLog(lua_State* L);
    static int AsyncLoad(lua_State* L);
    static int AsyncLoadManually(lua_State* L);
    static int SyncLoad(lua_State* L);
    static int SyncLoadManually(lua_State* L);
    static int AsyncReleaseManually(lua_State* L);
    static int ReleaseCopiableResourceManually(lua_State* L);
    static int DuplicateResourceManually(lua_State* L);
    static int ClearResourceCache(lua_State* L);
    static int AddDonotReleaseResPath(lua_State* L);
    // Logs a failure of the manager as an exception instead of raising it.
    static int UnloadUsedAssetBundles(lua_State* L);
    // (callback): the value on top of the stack is called once, with no
    // arguments, when the engine has unloaded the unused assets.
    static int UnloadUnusedAssets(lua_State* L);
    // (remove, callback?): see SceneHelper.
    static int SetSceneUnloadedAction(lua_State* L);
    static int CheckSkillGfx(lua_State* L);
    // The released-instance cache (GameUtilResCache.cpp).
    static int FindResCache(lua_State* L);
    static int AddResCache(lua_State* L);
    static int RemoveAllResCache(lua_State* L);
    static int GetResCacheCount(lua_State* L);
    static int SetMaxResCacheCount(lua_State* L);
    static int SetMaxResCacheTime(lua_State* L);

    // ---- Effects of the effect manager (GameUtilEffects.cpp) ----
    static int RequestFx(lua_State* L);
    static int PlayFx(lua_State* L);
    static int PlayFxAsChild(lua_State* L);
    static int CreateUnusedFxCache(lua_State* L);
    static int SetParticleSystemEmissionConstant(lua_State* L);

    // ---- Timer functions of a scene object ----
    // (obj, ttl, once, callback, param?, late?, unscaled?) -> id, on the
    // object's KTObjectTimer.
    static int AddTimer(lua_State* L);
    // (obj, id): in any timer list of the object's KTObjectTimer and
    // KTObjectComponent.
    static int RemoveTimer(lua_State* L);
    static int ResetTimer(lua_State* L);

    // ---- Timer functions of the entry component's lists ----
    // (ttl, once, callback function, param?) -> id.
    static int AddGlobalTimer(lua_State* L);
    static int AddUnScaledGlobalTimer(lua_State* L);
    static int AddUnScaledGlobalLateTimer(lua_State* L);
    static int AddGlobalLateTimer(lua_State* L);
    // (id): from whichever entry list holds it.
    static int RemoveGlobalTimer(lua_State* L);
    static int ResetGlobalTimer(lua_State* L);
    // () -> the number of live timers of all lists.
    static int GetTotalTimerCount(lua_State* L);
    // () -> the debug text of every timer list.
    static int GetAllTimerDebugInfo(lua_State* L);

    // ---- Frame clock, server time, calendar and cool-down functions ----
    static int getCurTime(lua_State* L);
    static int getDeltaTime(lua_State* L);
    static int getFrameCount(lua_State* L);
    static int IsAfterLastUpdate(lua_State* L);
    static int GetServerGMTTime(lua_State* L);
    static int GetMillisecondsFromEpoch(lua_State* L);
    static int GetTickCount(lua_State* L);
    static int GetServerSendTime(lua_State* L);
    static int GetServerDeltaTime(lua_State* L);
    static int SetTimeZoneBias(lua_State* L);
    static int SetStandardTimeZone(lua_State* L);
    static int GetStandardTime(lua_State* L);
    static int GetUTCTimestampByDateTime(lua_State* L);
    static int SystemLocalTime(lua_State* L);
    static int AddCoolDownData(lua_State* L);
    static int AddCoolDownComponent(lua_State* L);
    // Sound and head texts (GameUtilSound.cpp).
    static int RequestSound(lua_State* L);
    static int GetSoundMute(lua_State* L);
    static int LoadAudioMixer(lua_State* L);
    static int SetSoundMute(lua_State* L);
    static int SetSoundMaxCount(lua_State* L);
    static int SetHudText(lua_State* L);
    static int PreloadHUDFont(lua_State* L);
    static int UpdateCoolDownData(lua_State* L);
    static int GetCoolDownData(lua_State* L);
    static int ClearCoolDownData(lua_State* L);

    // The crash-report functions (GameUtilVantix.cpp).
    static int GetHostlangStackTrace(lua_State* L);
    static int GetUsedHeap(lua_State* L);
    static int TestVantix(lua_State* L);

    // The watchdog functions (GameUtilDeadLock.cpp).
    static int StartDeadLockDetect(lua_State* L);
    static int SetDeadLockDetectActive(lua_State* L);

    // The device functions (GameUtilDevice.cpp).
    static int AddSleepTimeoutController(lua_State* L);
    static int SetSleepTimeoutController(lua_State* L);
    static int RemoveSleepTimeoutController(lua_State* L);
    static int SetShakeDetectorParam(lua_State* L);
    static int Vibrate(lua_State* L);
    static int ShowSoftInput(lua_State* L);
    static int HideSoftInput(lua_State* L);
    static int ToggleSoftInput(lua_State* L);
    static int PlayFullScreenMovie(lua_State* L);
    static int GetCursorPos(lua_State* L);
    static int SetCursorPos(lua_State* L);
    static int ShowCursor(lua_State* L);
    static int GetGameExecuteEvent(lua_State* L);
    static int GetSystemLanguage(lua_State* L);
    static int MobileNotification_RegisterChannel(lua_State* L);
    static int MobileNotification_Send(lua_State* L);
    static int MobileNotification_CancelAll(lua_State* L);
    static int MobileNotification_CancelNotification(lua_State* L);
    static int MobileNotification_GetLastNotificationIntent(lua_State* L);

    // The device file system (GameUtilFiles.cpp): paths used as given.
    static int CreateDirectoryForFile(lua_State* L);
    static int CheckDirExist(lua_State* L);
    static int CheckFileExist(lua_State* L);
    static int ClearFilesInDir(lua_State* L);
    static int CopyFile(lua_State* L);
    static int MoveFile(lua_State* L);
    static int ListDir(lua_State* L);
    static int MoveDir(lua_State* L);
    static int DeleteFile(lua_State* L);
    static int DeleteDirectory(lua_State* L);
    static int ReadSystemFileAllContent(lua_State* L);
    static int ReadSystemFileAllContentBytes(lua_State* L);
    static int IsSystemFileExsit(lua_State* L);
    static int GetFileLastAccessTime(lua_State* L);
    static int SetFileLastAccessTime(lua_State* L);
    static int GetDiskFreeSpace(lua_State* L);

    // The package file system (GameUtilPackages.cpp): paths checked by it.
    static int AppendFilePackageLayer(lua_State* L);
    static int OpenUncompressCachePackageLayer(lua_State* L);
    static int FlushUncompressCachePackageLayer(lua_State* L);
    static int ReadFileAllContent(lua_State* L);
    static int ReadStreamingAssetFileAllContent(lua_State* L);
    static int GetFileInfoInRealPckFile(lua_State* L);
    static int HasDebugResourcePath(lua_State* L);
    static int HasDebugStreamingAssetPath(lua_State* L);
    static int gifConvertPng(lua_State* L);

    // The encodings (GameUtilEncodings.cpp).
    static int Utf8ToUnicode(lua_State* L);
    static int UnicodeToUtf8(lua_State* L);
    static int md5(lua_State* L);
    static int Base64Encode(lua_State* L);
    static int Base64Decode(lua_State* L);
    static int Compress(lua_State* L);
    static int Uncompress(lua_State* L);

    // The memory and listing functions (GameUtilDiagnostics.cpp).
    // One record of the handle and trace listings.
    struct TypeNameCount
    {
        std::string name;
        std::int32_t count = 0;
    };
    static int GC(lua_State* L);
    static int JavaGC(lua_State* L);
    static int GetRunelTotalMemory(lua_State* L);
    static int IsRunningInEditor(lua_State* L);
    // Write ObjMapTypesText and ObjTraceText to "typecount.txt" and
    // "objtracecount.txt" in the assets folder.
    static int PrintObjMapTypesInfo(lua_State* L);
    static int PrintObjTraceInfo(lua_State* L);
    static int GetObjMapCount(lua_State* L);
    // (font, fileSubfix?): fails while the engine has no fonts.
    static int SaveFontTexture(lua_State* L);
    // "objcount: <n>", then the handles by the short name of their class
    // ("Type: <name>, count: <n>"), most first.
    static std::string ObjMapTypesText();
    // "objcount: <n>", then each trace text with "Count: <n>" and an empty
    // line, most first.
    static std::string ObjTraceText();
    // ---- Versions, update control and flags (GameUtilUpdate.cpp) ----
    static int GetAssetsPath(lua_State* L);
    static int GetAssetsPathEx(lua_State* L);
    // () -> version text, version code: "" and 0 without the file.
    static int GetBundleVersionInfo(lua_State* L);
    // The version files below raise for a missing file, attribute or child.
    static int GetProgramCurrentVersionInfo(lua_State* L);
    static int GetBaseLocalResourceVersion(lua_State* L);
    static int GetLocalResourceVersion(lua_State* L);
    // The same; below 1 in offline play, asked again with the local
    // configuration.
    static int GetLocalResourceVersion2(lua_State* L);
    static int GetLocalorBaseResourceVersion(lua_State* L);
    // () -> {<name>SvnRevision = n, ..., SvnUrl = text}.
    static int GetBuildSvnInfo(lua_State* L);
    static int GetSpecialRegion(lua_State* L);
    static int GetUpdateAddresses(lua_State* L);
    static int get_verionFlag_ExtraceResBaseFixed(lua_State* L);
    static int get_verionFlag_AfterXCode10(lua_State* L);
    static int get_versionFlag_BeHurtMsgAddSkillId(lua_State* L);
    static int IsAutoStatPrologueRes(lua_State* L);
    static int IsEvaluation(lua_State* L);
    static int IsForceGuest(lua_State* L);
    static int IsNoResourceUpdate(lua_State* L);
    static int IsOfflineInResUpdated(lua_State* L);
    // (callback): one directory pass, then callback(got information) when
    // it is a function.
    static int RefreshDirInfo(lua_State* L);
    static int GetServerList(lua_State* L);
    static int GetDirVersion(lua_State* L);
    static int GetDirVersionList(lua_State* L);
    // (pack path): the patcher applies the scene pack on its stage thread;
    // () -> its total progress and result code.
    static int ApplyScenePack(lua_State* L);
    static int GetApplyScenePackProgress(lua_State* L);
    static int GetGameUpdateBackgroundDialog(lua_State* L);
    static int DestroyGameUpdateBackgroundDialog(lua_State* L);
    // (on): creates or deletes the flag file; a non-boolean raises
    // "<name>: #1 param must be boolean".
    static int SetGameResReadyFlag(lua_State* L);
    static int SetForceShowPrologueFlag(lua_State* L);
    static int SetOrvelResLoadStatFlag(lua_State* L);
    static int SetPrologueDevModeFlag(lua_State* L);
    static int SetGameRestartedFlag(lua_State* L);
    // Checks its argument only.
    static int SetRunAsNormalVersionOnRWGAFlag(lua_State* L);

    // ---- App-store update (GameUtilStoreUpdate.cpp) ----
    // (): the store's update check (ProgramUpdateNHB::CheckNeedUpdate).
    static int NHBCheckNeedUpdate(lua_State* L);
    // (): the store app's update (ProgramUpdateNHB::StartSaveUpdate).
    static int NHBPopup(lua_State* L);
    // ---- Game-data decoder (GameDataDecoder.cpp) ----
    // The shared reading state of the decoder: the reused command bytes, the
    // memory stream that views them and the little-endian reader over it,
    // which ProcessGameDataSend handlers receive.
    static VEXO::Common::Octets& s_GameDataSend_oct();
    static const std::shared_ptr<AMemoryStream>& s_GameDataSend_stream();
    static const std::shared_ptr<BinaryReaderForLua>& s_GameDataSend_br();
    // (protocol): decodes one received game-data protocol into a call of
    // the command's Lua global.
    static int OnPrtc_GameDataSend(lua_State* L);
    // Steps of OnPrtc_GameDataSend after the protocol is resolved: reads the
    // game-data body's byte string from body (consuming it) and decodes the
    // command, received at recvTime (milliseconds since 1970 UTC). Call
    // from a Lua C function body: a truncated command or a nested call
    // throws, and the shared buffer is released whatever happens.
    static void ProcessGameDataSendBody(lua_State* L, VEXO::Common::OctetsStream& body, double recvTime);
    // The same for the command bytes themselves (id and fields).
    static void ProcessGameCommand(lua_State* L, std::span<const std::uint8_t> command, double recvTime);

    // ---- Protocol tools (GameUtilProtocol.cpp) ----
    // (protocol) -> its body stream; (protocol) -> its receive time (ms
    // since 1970 UTC); (protocol): back to the pools, with a pooled body
    // stream.
    static int GetProtoStream(lua_State* L);
    static int GetProtoRecvTime(lua_State* L);
    static int ReleaseProtoToCache(lua_State* L);
    // (reader): releases the buffer of a reader over a memory view.
    static int TryResetBinaryReader(lua_State* L);
    // (n): the low 8 bits become the movement commands' stamp.
    static int SetMoveStampSn(lua_State* L);
    // (enable): true restarts the counts, false writes "prot_static.csv".
    static int ProtocolStatistic(lua_State* L);
    // Recording: (path under the assets folder) -> writer; (writer);
    // (writer, protocol); (protocol) -> ByteArray; (writer, type, ByteArray).
    static int RecordProtocolBegin(lua_State* L);
    static int RecordProtocolEnd(lua_State* L);
    static int RecordProtocol(lua_State* L);
    static int GetProtocolData(lua_State* L);
    static int RecordProtocolData(lua_State* L);
    // Replay: (package path) -> reader or nil; (reader); (reader) -> type,
    // protocol.
    static int ReplayProtocolBegin(lua_State* L);
    static int ReplayProtocolEnd(lua_State* L);
    static int ReadProtocol(lua_State* L);
    // () -> nil without "protocol.dat"; else writes "protolog.txt".
    static int ReportProtocolRecord(lua_State* L);
    // Base64 of bodies and octets, and back.
    static int GetBase64FromProto(lua_State* L);
    static int GetProtoFromBase64(lua_State* L);
    static int OctetsBase64Encode(lua_State* L);
    static int OctetsBase64Decode(lua_State* L);

    // ---- HTTP transfers (GameUtilHttp.cpp) ----
    // Each makes an engine web request, keeps the callback and returns at
    // once (true, or false when the engine refuses the request); a routine
    // of the entry component calls the callback once the request is done.
    // (url, path, callback): the body into the file.
    static int downLoadUrl(lua_State* L);
    // (url, name, ByteArray, callback): a form POST.
    static int upLoadFile(lua_State* L);
    // (url, postId, ByteArray or string, callback, headers?): a raw POST.
    static int httpPost(lua_State* L);
    // (WebRequest, postId, callback): sends the script's request; no result.
    static int requestHttpPost(lua_State* L);
    // (url, postId, fields, callback): a form POST of the table's fields.
    static int httpPostForm(lua_State* L);
    // (url, postId, callback): a GET without a response body.
    static int httpGet(lua_State* L);
    // (path, callback): reads the local file.
    static int LoadTexture(lua_State* L);

    // ---- Screenshots and pictures (GameUtilImages.cpp) ----
    // (left, top, width, height, limit, callback) -> true: after the end of
    // the frame, callback(texture) of the screen's rectangle, scaled down to
    // the limit on its longer side.
    static int ScreenShot(lua_State* L);
    // (left, top, width, height, limit, layer mask, callback) -> true: the
    // same for a render of only the mask's layers.
    static int ScreenShotWithLayerMask(lua_State* L);
    // (camera) -> an ARGB32 texture of its picture with its transparency.
    static int CaptureCameraWithAlpha(lua_State* L);
    // (path, texture): a ".jpg" or ".png" file of the texture.
    static int SavePicture(lua_State* L);
    // (width, height, limit, source, destination, quality?) -> whether the
    // picture was converted; failures are warnings.
    static int LuaCutImage(lua_State* L);
    // (path, width, height) -> a texture of the picture file.
    static int LoadTexture2(lua_State* L);
    // () -> a 30 x 30 sprite of a new camera's render.
    static int GetRenderTex(lua_State* L);

    // ---- The scripts' resource update (GameUtilResourceUpdate.cpp) ----
    // (initUI, refreshUI, popMsgBox, allFinish, skipUpdate): the resource
    // stage with the scripts' view, run again while it asks for a retry.
    static int StartResourceUpdate(lua_State* L);

    // ---- World objects, ground and vector math (GameUtilWorldObjects.cpp) ----
    // (Lua object, scene object handle, isHost): a new bound
    // KTObjectComponent.
    static int AddKTObjectComponent(lua_State* L);
    static int SetKTObjectComponentFourfeet(lua_State* L);
    // (handle, id, left, top, right, bottom) and (handle).
    static int AddRegion(lua_State* L);
    static int ClearRegions(lua_State* L);
    static int EnableHudText(lua_State* L);
    // (handle, table of vectors): the fence band through the points into
    // the object's mesh.
    static int CreateFencingMesh(lua_State* L);
    // (reference object or nil, position table): the support height.
    static int GetSupportPlaneHeight(lua_State* L);
    static int SetMoveIgnoreHeight(lua_State* L);
    // (degrees): stored in radians.
    static int SetMoveClimbAngle(lua_State* L);
    static int Distance(lua_State* L);
    static int DistanceH(lua_State* L);
    static int Lerp(lua_State* L);

    // ---- Lighting, rendering and fonts (GameUtilRendering.cpp) ----
    // The bone scratch of SetSkinRenderBones, empty between calls: names to
    // transforms of a model without a KTModelConfig, and the bones found.
    static inline std::map<std::string, Ostrel::Handle<Ostrel::Transform>> s_child_transmap;
    static inline std::vector<Ostrel::Handle<Ostrel::Transform>> s_bone_list;
    // (table of textures, or nil): replaces the scene's lightmaps; a value
    // that is no Texture2D is skipped with an information line.
    static int SetLightmaps(lua_State* L);
    static int ClearLightmaps(lua_State* L);
    // (pixel error): on the active terrain, when there is one.
    static int SetTerrainPixelError(lua_State* L);
    // (blend): the fog colour's alpha, clamped to 0..1.
    static int SetLightmapsDayNightBlend(lua_State* L);
    // (intensity, table of at most 27 numbers): value k is coefficient k % 9
    // of channel k / 9; more values raise before anything changes.
    static int SetambientProbe(lua_State* L);
    // (renderer, model, root name, names): the bones by name under the root;
    // a model's KTModelConfig keeps the name map of its first root.
    static int SetSkinRenderBones(lua_State* L);
    static int SetMaterialsColor(lua_State* L);
    static int SetMaterialsFloat(lua_State* L);
    static int SetAllRendererViewVisible(lua_State* L);
    static int SetAllTrailRendererLayer(lua_State* L);
    // (obj, layer, exception mask): colliders on a layer in the mask stay.
    static int SetColliderLayer(lua_State* L);
    static int SetRendererLayer(lua_State* L);
    // (obj handle, callback): batched over task-queue steps; callback(success)
    // once done, a failing callback logged.
    static int StaticBatching(lua_State* L);
    // (JPEG ByteArray, alpha ByteArray) -> a texture or nil.
    static int GenAlphaTexFromJPG(lua_State* L);
    // (light userdata or nil, event id): only a callback that native code
    // registered with RenderPlugin; any other address raises.
    static int IssuePluginEvent(lua_State* L);
    // (obj): its pointer-click handlers with a new pointer event.
    static int SimuPointerClick(lua_State* L);
    // (2D ray caster, mask): its event mask; no results.
    static int SetPhysics2DRaycasterEventMask(lua_State* L);
    static int FontRequestCharactersInTexture(lua_State* L);
    // (font) -> the width and height of its material's main texture.
    static int GetFontTextureSize(lua_State* L);
    // (font handle): see TextGeneratorEx.
    static int AddNotifyFontTextureChangeFont(lua_State* L);
    static int IsFontTextureChanged(lua_State* L);

private:
    static void DecodeGameCommand(lua_State* L, double recvTime);

    static inline GameLuaFuncs m_Lua_funcs;
};
