// The registry of the "GameUtil" library: its 254 names in registration
// order, each with its function or with none while that is not built, the
// registration into a Lua state and the library's static state.
#include "scriptlib/GameLuaInterface.h"

#include "luabridge/LuaCFunction.h"
#include "util/StopGameCleaner.h"

#include <nettle/md5.h>

#include <array>

// Ties the script names of one Lua library to their C functions and holds the static state that a
// reset must undo. Register copies the bound rows of a constant table into a stored list, then
// installs that list in a Lua state, while Entries exposes the table itself, unbound rows
// included. ClearStaticState is handed to StopGameCleaner during static initialisation, through
// s_registered, so no caller here has to hook it up. m_md5 is defined here and not inline in the
// header because the header only forward-declares md5_ctx, and unique_ptr needs the complete type
// from nettle/md5.h to delete it.
std::unique_ptr<md5_ctx> GameLuaInterface::m_md5;

namespace
{

// clang-format off: one entry a line, ten a block, in registration order
constexpr std::array<GameLuaEntry, 254> kEntries = {{
    // 1-10
    {"PauseTrigger", LuaCFunction<&GameLuaInterface::PauseTrigger>},
    {"Sleep", LuaCFunction<&GameLuaInterface::Sleep>},
    {"RestartGame", LuaCFunction<&GameLuaInterface::RestartGame>},
    {"StopGame", LuaCFunction<&GameLuaInterface::StopGame>},
    {"SetDefaultSyncIO", LuaCFunction<&GameLuaInterface::SetDefaultSyncIO>},
    {"SetDefaultCreateImmidiate", LuaCFunction<&GameLuaInterface::SetDefaultCreateImmidiate>},
    {"SetLoadTimeLimit", LuaCFunction<&GameLuaInterface::SetLoadTimeLimit>},
    {"SetCreateImmidiateThreshold", LuaCFunction<&GameLuaInterface::SetCreateImmidiateThreshold>},
    {"SetSmallBundleLoadFromMemory", LuaCFunction<&GameLuaInterface::SetSmallBundleLoadFromMemory>},
    {"AsyncLoad", LuaCFunction<&GameLuaInterface::AsyncLoad>},
    // 11-20
    {"AsyncLoadManually", LuaCFunction<&GameLuaInterface::AsyncLoadManually>},
    {"SyncLoad", LuaCFunction<&GameLuaInterface::SyncLoad>},
    {"SyncLoadManually", LuaCFunction<&GameLuaInterface::SyncLoadManually>},
    {"AsyncReleaseManually", LuaCFunction<&GameLuaInterface::AsyncReleaseManually>},
    {"ReleaseCopiableResourceManually", LuaCFunction<&GameLuaInterface::ReleaseCopiableResourceManually>},
    {"DuplicateResourceManually", LuaCFunction<&GameLuaInterface::DuplicateResourceManually>},
    {"ClearResourceCache", LuaCFunction<&GameLuaInterface::ClearResourceCache>},
    {"AddDonotReleaseResPath", LuaCFunction<&GameLuaInterface::AddDonotReleaseResPath>},
    {"UnloadUsedAssetBundles", LuaCFunction<&GameLuaInterface::UnloadUsedAssetBundles>},
    {"SetParticleSystemEmissionConstant", LuaCFunction<&GameLuaInterface::SetParticleSystemEmissionConstant>},
    // 21-30
    {"SetFileLoaderLowPriority", LuaCFunction<&GameLuaInterface::SetFileLoaderLowPriority>},
    {"AddKTObjectComponent", LuaCFunction<&GameLuaInterface::AddKTObjectComponent>},
    {"SetKTObjectComponentFourfeet", LuaCFunction<&GameLuaInterface::SetKTObjectComponentFourfeet>},
    {"SetLightmaps", LuaCFunction<&GameLuaInterface::SetLightmaps>},
    {"ClearLightmaps", LuaCFunction<&GameLuaInterface::ClearLightmaps>},
    {"SetLightmapsDayNightBlend", LuaCFunction<&GameLuaInterface::SetLightmapsDayNightBlend>},
    {"SetambientProbe", LuaCFunction<&GameLuaInterface::SetambientProbe>},
    {"GetServerGMTTime", LuaCFunction<&GameLuaInterface::GetServerGMTTime>},
    {"GetMillisecondsFromEpoch", LuaCFunction<&GameLuaInterface::GetMillisecondsFromEpoch>},
    {"GetTickCount", LuaCFunction<&GameLuaInterface::GetTickCount>},
    // 31-40
    {"GetServerSendTime", LuaCFunction<&GameLuaInterface::GetServerSendTime>},
    {"GetServerDeltaTime", LuaCFunction<&GameLuaInterface::GetServerDeltaTime>},
    {"SetTimeZoneBias", LuaCFunction<&GameLuaInterface::SetTimeZoneBias>},
    {"SetStandardTimeZone", LuaCFunction<&GameLuaInterface::SetStandardTimeZone>},
    {"GetStandardTime", LuaCFunction<&GameLuaInterface::GetStandardTime>},
    {"GetUTCTimestampByDateTime", LuaCFunction<&GameLuaInterface::GetUTCTimestampByDateTime>},
    {"SystemLocalTime", LuaCFunction<&GameLuaInterface::SystemLocalTime>},
    {"OnPrtc_GameDataSend", LuaCFunction<&GameLuaInterface::OnPrtc_GameDataSend>},
    {"ReleaseProtoToCache", LuaCFunction<&GameLuaInterface::ReleaseProtoToCache>},
    {"AddSleepTimeoutController", LuaCFunction<&GameLuaInterface::AddSleepTimeoutController>},
    // 41-50
    {"SetSleepTimeoutController", LuaCFunction<&GameLuaInterface::SetSleepTimeoutController>},
    {"RemoveSleepTimeoutController", LuaCFunction<&GameLuaInterface::RemoveSleepTimeoutController>},
    {"GetProtoStream", LuaCFunction<&GameLuaInterface::GetProtoStream>},
    {"TryResetBinaryReader", LuaCFunction<&GameLuaInterface::TryResetBinaryReader>},
    {"SetMoveStampSn", LuaCFunction<&GameLuaInterface::SetMoveStampSn>},
    {"AddTimer", LuaCFunction<&GameLuaInterface::AddTimer>},
    {"RemoveTimer", LuaCFunction<&GameLuaInterface::RemoveTimer>},
    {"ResetTimer", LuaCFunction<&GameLuaInterface::ResetTimer>},
    {"AddGlobalTimer", LuaCFunction<&GameLuaInterface::AddGlobalTimer>},
    {"AddUnscaledGlobalTimer", LuaCFunction<&GameLuaInterface::AddUnScaledGlobalTimer>},
    // 51-60
    {"AddUnScaledGlobalLateTimer", LuaCFunction<&GameLuaInterface::AddUnScaledGlobalLateTimer>},
    {"AddGlobalLateTimer", LuaCFunction<&GameLuaInterface::AddGlobalLateTimer>},
    {"RemoveGlobalTimer", LuaCFunction<&GameLuaInterface::RemoveGlobalTimer>},
    {"ResetGlobalTimer", LuaCFunction<&GameLuaInterface::ResetGlobalTimer>},
    {"getCurTime", LuaCFunction<&GameLuaInterface::getCurTime>},
    {"getDeltaTime", LuaCFunction<&GameLuaInterface::getDeltaTime>},
    {"getFrameCount", LuaCFunction<&GameLuaInterface::getFrameCount>},
    {"IsAfterLastUpdate", LuaCFunction<&GameLuaInterface::IsAfterLastUpdate>},
    {"IsInstanceOfType", LuaCFunction<&GameLuaInterface::IsInstanceOfType>},
    {"GetAllTimerDebugInfo", LuaCFunction<&GameLuaInterface::GetAllTimerDebugInfo>},
    // 61-70
    {"PreloadHUDFont", LuaCFunction<&GameLuaInterface::PreloadHUDFont>},
    {"SetHudText", LuaCFunction<&GameLuaInterface::SetHudText>},
    {"SimuPointerClick", LuaCFunction<&GameLuaInterface::SimuPointerClick>},
    {"RequestFx", LuaCFunction<&GameLuaInterface::RequestFx>},
    {"PlayFx", LuaCFunction<&GameLuaInterface::PlayFx>},
    {"PlayFxAsChild", LuaCFunction<&GameLuaInterface::PlayFxAsChild>},
    {"CreateUnusedFxCache", LuaCFunction<&GameLuaInterface::CreateUnusedFxCache>},
    {"RequestSound", LuaCFunction<&GameLuaInterface::RequestSound>},
    {"GetSoundMute", LuaCFunction<&GameLuaInterface::GetSoundMute>},
    {"LoadAudioMixer", LuaCFunction<&GameLuaInterface::LoadAudioMixer>},
    // 71-80
    {"SetSoundMute", LuaCFunction<&GameLuaInterface::SetSoundMute>},
    {"SetSoundMaxCount", LuaCFunction<&GameLuaInterface::SetSoundMaxCount>},
    {"Distance", LuaCFunction<&GameLuaInterface::Distance>},
    {"DistanceH", LuaCFunction<&GameLuaInterface::DistanceH>},
    {"Lerp", LuaCFunction<&GameLuaInterface::Lerp>},
    {"ProtocolStatistic", LuaCFunction<&GameLuaInterface::ProtocolStatistic>},
    {"GetTotalTimerCount", LuaCFunction<&GameLuaInterface::GetTotalTimerCount>},
    {"GetAssetsPath", LuaCFunction<&GameLuaInterface::GetAssetsPath>},
    {"GetAssetsPathEx", LuaCFunction<&GameLuaInterface::GetAssetsPathEx>},
    {"IsAutoStatPrologueRes", LuaCFunction<&GameLuaInterface::IsAutoStatPrologueRes>},
    // 81-90
    {"StaticBatching", LuaCFunction<&GameLuaInterface::StaticBatching>},
    {"GenAlphaTexFromJPG", LuaCFunction<&GameLuaInterface::GenAlphaTexFromJPG>},
    {"SetSkinRenderBones", LuaCFunction<&GameLuaInterface::SetSkinRenderBones>},
    {"SetMaterialsColor", LuaCFunction<&GameLuaInterface::SetMaterialsColor>},
    {"SetMaterialsFloat", LuaCFunction<&GameLuaInterface::SetMaterialsFloat>},
    {"AddRegion", LuaCFunction<&GameLuaInterface::AddRegion>},
    {"ClearRegions", LuaCFunction<&GameLuaInterface::ClearRegions>},
    {"GC", LuaCFunction<&GameLuaInterface::GC>},
    {"JavaGC", LuaCFunction<&GameLuaInterface::JavaGC>},
    {"GetRunelTotalMemory", LuaCFunction<&GameLuaInterface::GetRunelTotalMemory>},
    // 91-100
    {"AddCoolDownData", LuaCFunction<&GameLuaInterface::AddCoolDownData>},
    {"UpdateCoolDownData", LuaCFunction<&GameLuaInterface::UpdateCoolDownData>},
    {"GetCoolDownData", LuaCFunction<&GameLuaInterface::GetCoolDownData>},
    {"ClearCoolDownData", LuaCFunction<&GameLuaInterface::ClearCoolDownData>},
    {"AddCoolDownComponent", LuaCFunction<&GameLuaInterface::AddCoolDownComponent>},
    {"SetProgress", LuaCFunction<&GameLuaInterface::SetProgress>},
    {"SetShakeDetectorParam", LuaCFunction<&GameLuaInterface::SetShakeDetectorParam>},
    {"Utf8ToUnicode", LuaCFunction<&GameLuaInterface::Utf8ToUnicode>},
    {"UnicodeToUtf8", LuaCFunction<&GameLuaInterface::UnicodeToUtf8>},
    {"GetSupportPlaneHeight", LuaCFunction<&GameLuaInterface::GetSupportPlaneHeight>},
    // 101-110
    {"EnableHudText", LuaCFunction<&GameLuaInterface::EnableHudText>},
    {"EnableIOLog", LuaCFunction<&GameLuaInterface::EnableIOLog>},
    {"GetIOLog", LuaCFunction<&GameLuaInterface::GetIOLog>},
    {"FindResCache", LuaCFunction<&GameLuaInterface::FindResCache>},
    {"AddResCache", LuaCFunction<&GameLuaInterface::AddResCache>},
    {"RemoveAllResCache", LuaCFunction<&GameLuaInterface::RemoveAllResCache>},
    {"GetResCacheCount", LuaCFunction<&GameLuaInterface::GetResCacheCount>},
    {"CreateFencingMesh", LuaCFunction<&GameLuaInterface::CreateFencingMesh>},
    {"CreateDirectoryForFile", LuaCFunction<&GameLuaInterface::CreateDirectoryForFile>},
    {"ListDir", LuaCFunction<&GameLuaInterface::ListDir>},
    // 111-120
    {"MoveDir", LuaCFunction<&GameLuaInterface::MoveDir>},
    {"CheckDirExist", LuaCFunction<&GameLuaInterface::CheckDirExist>},
    {"CheckFileExist", LuaCFunction<&GameLuaInterface::CheckFileExist>},
    {"ClearFilesInDir", LuaCFunction<&GameLuaInterface::ClearFilesInDir>},
    {"CopyFile", LuaCFunction<&GameLuaInterface::CopyFile>},
    {"MoveFile", LuaCFunction<&GameLuaInterface::MoveFile>},
    {"IsRunningInEditor", LuaCFunction<&GameLuaInterface::IsRunningInEditor>},
    {"NewGUID", LuaCFunction<&GameLuaInterface::NewGUID>},
    {"GetProgramCurrentVersionInfo", LuaCFunction<&GameLuaInterface::GetProgramCurrentVersionInfo>},
    {"IsEvaluation", LuaCFunction<&GameLuaInterface::IsEvaluation>},
    // 121-130
    {"IsForceGuest", LuaCFunction<&GameLuaInterface::IsForceGuest>},
    {"ReleaseAll", LuaCFunction<&GameLuaInterface::ReleaseAll>},
    {"UnloadUnusedAssets", LuaCFunction<&GameLuaInterface::UnloadUnusedAssets>},
    {"SetMaxResCacheCount", LuaCFunction<&GameLuaInterface::SetMaxResCacheCount>},
    {"SetMaxResCacheTime", LuaCFunction<&GameLuaInterface::SetMaxResCacheTime>},
    {"BeginSample", LuaCFunction<&GameLuaInterface::BeginSample>},
    {"EndSample", LuaCFunction<&GameLuaInterface::EndSample>},
    {"StartDeadLockDetect", LuaCFunction<&GameLuaInterface::StartDeadLockDetect>},
    {"SetDeadLockDetectActive", LuaCFunction<&GameLuaInterface::SetDeadLockDetectActive>},
    {"DestroyGameUpdateBackgroundDialog", LuaCFunction<&GameLuaInterface::DestroyGameUpdateBackgroundDialog>},
    // 131-140
    {"GetGameUpdateBackgroundDialog", LuaCFunction<&GameLuaInterface::GetGameUpdateBackgroundDialog>},
    {"NHBCheckNeedUpdate", LuaCFunction<&GameLuaInterface::NHBCheckNeedUpdate>},
    {"NHBPopup", LuaCFunction<&GameLuaInterface::NHBPopup>},
    {"GenRandomSeed", LuaCFunction<&GameLuaInterface::GenRandomSeed>},
    {"GetDiskFreeSpace", LuaCFunction<&GameLuaInterface::GetDiskFreeSpace>},
    {"md5", LuaCFunction<&GameLuaInterface::md5>},
    {"Base64Encode", LuaCFunction<&GameLuaInterface::Base64Encode>},
    {"Base64Decode", LuaCFunction<&GameLuaInterface::Base64Decode>},
    {"gifConvertPng", LuaCFunction<&GameLuaInterface::gifConvertPng>},
    {"PlayFullScreenMovie", LuaCFunction<&GameLuaInterface::PlayFullScreenMovie>},
    // 141-150
    {"GetSpecialRegion", LuaCFunction<&GameLuaInterface::GetSpecialRegion>},
    {"downLoadUrl", LuaCFunction<&GameLuaInterface::downLoadUrl>},
    {"upLoadFile", LuaCFunction<&GameLuaInterface::upLoadFile>},
    {"httpPost", LuaCFunction<&GameLuaInterface::httpPost>},
    {"requestHttpPost", LuaCFunction<&GameLuaInterface::requestHttpPost>},
    {"httpPostForm", LuaCFunction<&GameLuaInterface::httpPostForm>},
    {"httpGet", LuaCFunction<&GameLuaInterface::httpGet>},
    {"LoadTexture", LuaCFunction<&GameLuaInterface::LoadTexture>},
    {"PrintObjMapTypesInfo", LuaCFunction<&GameLuaInterface::PrintObjMapTypesInfo>},
    {"PrintObjTraceInfo", LuaCFunction<&GameLuaInterface::PrintObjTraceInfo>},
    // 151-160
    {"GetObjMapCount", LuaCFunction<&GameLuaInterface::GetObjMapCount>},
    {"GetHostlangStackTrace", LuaCFunction<&GameLuaInterface::GetHostlangStackTrace>},
    {"VantixAddSceneData", LuaCFunction<&GameLuaInterface::VantixAddSceneData>},
    {"UIReleaseInactive", LuaCFunction<&GameLuaInterface::UIReleaseInactive>},
    {"GetUsedHeap", LuaCFunction<&GameLuaInterface::GetUsedHeap>},
    {"FontRequestCharactersInTexture", LuaCFunction<&GameLuaInterface::FontRequestCharactersInTexture>},
    {"SaveFontTexture", LuaCFunction<&GameLuaInterface::SaveFontTexture>},
    {"GetFontTextureSize", LuaCFunction<&GameLuaInterface::GetFontTextureSize>},
    {"AddNotifyFontTextureChangeFont", LuaCFunction<&GameLuaInterface::AddNotifyFontTextureChangeFont>},
    {"IsFontTextureChanged", LuaCFunction<&GameLuaInterface::IsFontTextureChanged>},
    // 161-170
    {"CheckSkillGfx", LuaCFunction<&GameLuaInterface::CheckSkillGfx>},
    {"SetAllRendererViewVisible", LuaCFunction<&GameLuaInterface::SetAllRendererViewVisible>},
    {"SetAllTrailRendererLayer", LuaCFunction<&GameLuaInterface::SetAllTrailRendererLayer>},
    {"GetBundleVersionInfo", LuaCFunction<&GameLuaInterface::GetBundleVersionInfo>},
    {"IsOfflineInResUpdated", LuaCFunction<&GameLuaInterface::IsOfflineInResUpdated>},
    {"SetPhysics2DRaycasterEventMask", LuaCFunction<&GameLuaInterface::SetPhysics2DRaycasterEventMask>},
    {"RecordProtocolBegin", LuaCFunction<&GameLuaInterface::RecordProtocolBegin>},
    {"RecordProtocolEnd", LuaCFunction<&GameLuaInterface::RecordProtocolEnd>},
    {"RecordProtocol", LuaCFunction<&GameLuaInterface::RecordProtocol>},
    {"GetProtocolData", LuaCFunction<&GameLuaInterface::GetProtocolData>},
    // 171-180
    {"RecordProtocolData", LuaCFunction<&GameLuaInterface::RecordProtocolData>},
    {"ReplayProtocolBegin", LuaCFunction<&GameLuaInterface::ReplayProtocolBegin>},
    {"ReplayProtocolEnd", LuaCFunction<&GameLuaInterface::ReplayProtocolEnd>},
    {"ReadProtocol", LuaCFunction<&GameLuaInterface::ReadProtocol>},
    {"GetProtoRecvTime", LuaCFunction<&GameLuaInterface::GetProtoRecvTime>},
    {"GetBase64FromProto", LuaCFunction<&GameLuaInterface::GetBase64FromProto>},
    {"GetProtoFromBase64", LuaCFunction<&GameLuaInterface::GetProtoFromBase64>},
    {"ReportProtocolRecord", LuaCFunction<&GameLuaInterface::ReportProtocolRecord>},
    {"ScreenShot", LuaCFunction<&GameLuaInterface::ScreenShot>},
    {"ScreenShotWithLayerMask", LuaCFunction<&GameLuaInterface::ScreenShotWithLayerMask>},
    // 181-190
    {"CaptureCameraWithAlpha", LuaCFunction<&GameLuaInterface::CaptureCameraWithAlpha>},
    {"SavePicture", LuaCFunction<&GameLuaInterface::SavePicture>},
    {"RefreshDirInfo", LuaCFunction<&GameLuaInterface::RefreshDirInfo>},
    {"GetServerList", LuaCFunction<&GameLuaInterface::GetServerList>},
    {"GetDirVersion", LuaCFunction<&GameLuaInterface::GetDirVersion>},
    {"GetDirVersionList", LuaCFunction<&GameLuaInterface::GetDirVersionList>},
    {"IsNoResourceUpdate", LuaCFunction<&GameLuaInterface::IsNoResourceUpdate>},
    {"StartResourceUpdate", LuaCFunction<&GameLuaInterface::StartResourceUpdate>},
    {"SetGameResReadyFlag", LuaCFunction<&GameLuaInterface::SetGameResReadyFlag>},
    {"SetForceShowPrologueFlag", LuaCFunction<&GameLuaInterface::SetForceShowPrologueFlag>},
    // 191-200
    {"SetOrvelResLoadStatFlag", LuaCFunction<&GameLuaInterface::SetOrvelResLoadStatFlag>},
    {"SetPrologueDevModeFlag", LuaCFunction<&GameLuaInterface::SetPrologueDevModeFlag>},
    {"SetGameRestartedFlag", LuaCFunction<&GameLuaInterface::SetGameRestartedFlag>},
    {"SetRunAsNormalVersionOnRWGAFlag", LuaCFunction<&GameLuaInterface::SetRunAsNormalVersionOnRWGAFlag>},
    {"AppendFilePackageLayer", LuaCFunction<&GameLuaInterface::AppendFilePackageLayer>},
    {"OpenUncompressCachePackageLayer", LuaCFunction<&GameLuaInterface::OpenUncompressCachePackageLayer>},
    {"FlushUncompressCachePackageLayer", LuaCFunction<&GameLuaInterface::FlushUncompressCachePackageLayer>},
    {"GetLocalResourceVersion", LuaCFunction<&GameLuaInterface::GetLocalResourceVersion>},
    {"GetLocalResourceVersion2", LuaCFunction<&GameLuaInterface::GetLocalResourceVersion2>},
    {"get_verionFlag_ExtraceResBaseFixed",
     LuaCFunction<&GameLuaInterface::get_verionFlag_ExtraceResBaseFixed>},
    // 201-210
    {"get_verionFlag_AfterXCode10", LuaCFunction<&GameLuaInterface::get_verionFlag_AfterXCode10>},
    {"get_versionFlag_BeHurtMsgAddSkillId",
     LuaCFunction<&GameLuaInterface::get_versionFlag_BeHurtMsgAddSkillId>},
    {"GetBaseLocalResourceVersion", LuaCFunction<&GameLuaInterface::GetBaseLocalResourceVersion>},
    {"GetLocalorBaseResourceVersion", LuaCFunction<&GameLuaInterface::GetLocalorBaseResourceVersion>},
    {"ReadFileAllContent", LuaCFunction<&GameLuaInterface::ReadFileAllContent>},
    {"ReadStreamingAssetFileAllContent", LuaCFunction<&GameLuaInterface::ReadStreamingAssetFileAllContent>},
    {"ReadSystemFileAllContent", LuaCFunction<&GameLuaInterface::ReadSystemFileAllContent>},
    {"ReadSystemFileAllContentBytes", LuaCFunction<&GameLuaInterface::ReadSystemFileAllContentBytes>},
    {"IsSystemFileExsit", LuaCFunction<&GameLuaInterface::IsSystemFileExsit>},
    {"GetFileInfoInRealPckFile", LuaCFunction<&GameLuaInterface::GetFileInfoInRealPckFile>},
    // 211-220
    {"DeleteFile", LuaCFunction<&GameLuaInterface::DeleteFile>},
    {"DeleteDirectory", LuaCFunction<&GameLuaInterface::DeleteDirectory>},
    {"HasDebugResourcePath", LuaCFunction<&GameLuaInterface::HasDebugResourcePath>},
    {"HasDebugStreamingAssetPath", LuaCFunction<&GameLuaInterface::HasDebugStreamingAssetPath>},
    {"SetTerrainPixelError", LuaCFunction<&GameLuaInterface::SetTerrainPixelError>},
    {"GetGameExecuteEvent", LuaCFunction<&GameLuaInterface::GetGameExecuteEvent>},
    {"SetMoveIgnoreHeight", LuaCFunction<&GameLuaInterface::SetMoveIgnoreHeight>},
    {"SetMoveClimbAngle", LuaCFunction<&GameLuaInterface::SetMoveClimbAngle>},
    {"IssuePluginEvent", LuaCFunction<&GameLuaInterface::IssuePluginEvent>},
    {"Compress", LuaCFunction<&GameLuaInterface::Compress>},
    // 221-230
    {"Uncompress", LuaCFunction<&GameLuaInterface::Uncompress>},
    {"SetWindowResizability", LuaCFunction<&GameLuaInterface::SetWindowResizability>},
    {"SetColliderLayer", LuaCFunction<&GameLuaInterface::SetColliderLayer>},
    {"SetRendererLayer", LuaCFunction<&GameLuaInterface::SetRendererLayer>},
    {"GetBuildSvnInfo", LuaCFunction<&GameLuaInterface::GetBuildSvnInfo>},
    {"Vibrate", LuaCFunction<&GameLuaInterface::Vibrate>},
    {"ShowSoftInput", LuaCFunction<&GameLuaInterface::ShowSoftInput>},
    {"HideSoftInput", LuaCFunction<&GameLuaInterface::HideSoftInput>},
    {"ToggleSoftInput", LuaCFunction<&GameLuaInterface::ToggleSoftInput>},
    {"LuaCutImage", LuaCFunction<&GameLuaInterface::LuaCutImage>},
    // 231-240
    {"LoadTexture2", LuaCFunction<&GameLuaInterface::LoadTexture2>},
    {"GetFileLastAccessTime", LuaCFunction<&GameLuaInterface::GetFileLastAccessTime>},
    {"SetFileLastAccessTime", LuaCFunction<&GameLuaInterface::SetFileLastAccessTime>},
    {"OctetsBase64Encode", LuaCFunction<&GameLuaInterface::OctetsBase64Encode>},
    {"OctetsBase64Decode", LuaCFunction<&GameLuaInterface::OctetsBase64Decode>},
    {"GetCursorPos", LuaCFunction<&GameLuaInterface::GetCursorPos>},
    {"SetCursorPos", LuaCFunction<&GameLuaInterface::SetCursorPos>},
    {"ShowCursor", LuaCFunction<&GameLuaInterface::ShowCursor>},
    {"GetSystemLanguage", LuaCFunction<&GameLuaInterface::GetSystemLanguage>},
    {"GetStringCacheSize", LuaCFunction<&GameLuaInterface::GetStringCacheSize>},
    // 241-250
    {"AvoidStripping", LuaCFunction<&GameLuaInterface::AvoidStripping>},
    {"ShouldNotPlaySoundInChildren", LuaCFunction<&GameLuaInterface::ShouldNotPlaySoundInChildren>},
    {"Go", LuaCFunction<&GameLuaInterface::Go>},
    {"GetRenderTex", LuaCFunction<&GameLuaInterface::GetRenderTex>},
    {"TestVantix", LuaCFunction<&GameLuaInterface::TestVantix>},
    {"MobileNotification_RegisterChannel",
     LuaCFunction<&GameLuaInterface::MobileNotification_RegisterChannel>},
    {"MobileNotification_Send", LuaCFunction<&GameLuaInterface::MobileNotification_Send>},
    {"MobileNotification_CancelAll", LuaCFunction<&GameLuaInterface::MobileNotification_CancelAll>},
    {"MobileNotification_CancelNotification",
     LuaCFunction<&GameLuaInterface::MobileNotification_CancelNotification>},
    {"MobileNotification_GetLastNotificationIntent",
     LuaCFunction<&GameLuaInterface::MobileNotification_GetLastNotificationIntent>},
    // 251-254
    {"ApplyScenePack", LuaCFunction<&GameLuaInterface::ApplyScenePack>},
    {"GetApplyScenePackProgress", LuaCFunction<&GameLuaInterface::GetApplyScenePackProgress>},
    {"SetSceneUnloadedAction", LuaCFunction<&GameLuaInterface::SetSceneUnloadedAction>},
    {"GetUpdateAddresses", LuaCFunction<&GameLuaInterface::GetUpdateAddresses>},
}};
// clang-format on

const bool s_registered = StopGameCleaner::Register(&GameLuaInterface::ClearStaticState);

} // namespace

// Gives code outside this file its way to the table, since kEntries sits in an unnamed namespace.
// Position follows the numbered blocks less one: index 0 is PauseTrigger, entry 1, and index 253
// is GetUpdateAddresses, entry 254. The name is the string that scripts use, which can differ from
// the method's spelling: index 49 is "AddUnscaledGlobalTimer" but runs AddUnScaledGlobalTimer.
// Unlike Lua_funcs(), the result needs no earlier Register call and is the same before and after a
// reset.
std::span<const GameLuaEntry> GameLuaInterface::Entries()
{
    // The array converts to a span without copying a row. It is a constexpr object at namespace
    // scope, so it has static storage and the span stays valid for the whole run; a local array
    // here would leave the caller with a dangling view. The span's length comes from the declared
    // array size, not from the rows written: with 253 rows in the braces it would still report
    // 254, the last one with a null name and a null function.
    return kEntries;
}

// Works in three steps: collect the bound rows in a local list, move that list into m_Lua_funcs,
// install it from there. A repeated call, for instance for a new Lua state, builds the list afresh
// and replaces the old one, so the count stays at 254 and does not grow to 508. Pointers,
// iterators and element references taken earlier from Lua_funcs() must not be used after such a
// call. Nothing here compares names, so two rows with the same name would both go into the list;
// keep them unique when adding one.
void GameLuaInterface::Register(lua_State* L)
{
    // Collecting into a local keeps m_Lua_funcs untouched until the new list is complete. If an
    // allocation throws while the list is being built, Lua_funcs() still returns the entries of
    // the previous registration.
    GameLuaFuncs funcs;
    // Takes room for the largest possible result at once, so the loop never reallocates. The size
    // is an upper bound, not the final count: with four unbound rows the list would end at 250
    // elements in room for at least 254.
    funcs.reserve(kEntries.size());
    // Walks the table from first to last, so the list keeps the registration order with unbound
    // rows closed up. If row 3 had no function, row 4 would become the third element; an index
    // into Lua_funcs() therefore matches an index into Entries() only while every earlier row is
    // bound.
    for (const GameLuaEntry& entry : kEntries)
    {
        // A null function marks a name that is listed but not built, and it must not reach the
        // install as if it could be called. Every row of the table names a LuaCFunction at
        // present, so nothing is dropped. The test also covers a table with fewer rows than its
        // declared size, because std::array fills the rest with null names and null functions, and
        // those must not become LuaL_Reg elements.
        if (entry.func != nullptr)
            funcs.emplace_back(entry.name, entry.func);
    }
    // The finished list takes the place of the old one without copying its elements, and the old
    // elements are released here. This comes before the install, so Lua_funcs() already shows the
    // new list while LuaL_SetFuncs runs, and it keeps showing it if that call does not complete.
    // From this line on the local has been moved from and must not be read.
    m_Lua_funcs = std::move(funcs);
    // Passes the stored list, not the local, whose contents have just been moved away. The text
    // "GameUtil" is the global name under which scripts find the functions, so changing it would
    // break every script that calls through that name. The state is used only for this call:
    // nothing in this class keeps L, so each Lua state that needs the library has to be registered
    // on its own.
    LuaL_Reg::LuaL_SetFuncs(L, "GameUtil", m_Lua_funcs);
}

// Puts the single-value statics back to the values they have at program start, matching the
// initialisers in the header; when a default changes there, change it here too, or the first run
// and the runs after a reset will differ. It leaves the two protocol maps alone, so calling it by
// itself keeps the collected statistics; ClearStaticState is the full reset. Calling it twice in a
// row has no further effect.
void GameLuaInterface::InitStaticFields()
{
    // A script may have changed this through the library during the last run. Static members
    // outlive a Lua state, so without the assignment the old choice would still apply to the
    // scripts of the next run.
    m_bDefaultSyncIO = false;
    // Reset apart from m_bDefaultSyncIO because the two defaults are independent flags; neither
    // value is derived from the other.
    m_bDefaultCreateImmediate = false;
    // Statistics start switched off after a reset, as at program start, and a script has to enable
    // them again. Only the flag changes here: no report is written on this path, and the maps are
    // emptied by ClearStaticState.
    m_bProtoStaticEnable = false;
    // Frees the hasher and leaves a null pointer, which is the state before md5 first needs it;
    // the next use makes a new one, so no partly fed digest can carry over. On a null pointer the
    // call does nothing, so a run that never hashed needs no check. A raw pointer or reference to
    // the old context must not be kept across a reset.
    m_md5.reset();
}

// Has to stay static and free of arguments, because its plain address is what
// StopGameCleaner::Register receives. The maps are emptied here and the single values in
// InitStaticFields, so a new static that must not survive a reset needs a line in one of the two.
// m_Lua_funcs is deliberately outside both: Lua_funcs() goes on returning the last registration
// after a reset, until Register replaces it. Running it again finds empty maps and a null hasher
// and changes nothing.
void GameLuaInterface::ClearStaticState()
{
    // The map is a static member, so its entries would otherwise last as long as the process.
    // Clearing removes the keys as well as the values, so a lookup by protocol finds no entry
    // afterwards, not an entry holding zero.
    protocols.clear();
    // Cleared together with protocols so that the two maps start the next run level: keeping this
    // one would leave times for protocols that have no entry in the other.
    proto_times.clear();
    // Shares the field defaults with any caller that wants them without losing the statistics. The
    // maps and these fields do not depend on each other, so the order of the three steps carries
    // no meaning as long as all of them run on the main thread.
    InitStaticFields();
}
