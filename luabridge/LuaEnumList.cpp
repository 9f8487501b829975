// The fixed list of enum tables that LuaEnum publishes, in its order: the
// engine's enumerations (LuaEnumListEngine.cpp) with the UI package's canvas
// scaler modes and the task queue priorities among them, then the client's
// own enumerations and the tweening library's ease types. The canvas scaler
// modes share the name "ScaleMode" with the engine's image scale modes, which
// come later and so are the table scripts see.
#include "luabridge/LuaEnumLists.h"

#include "util/TaskQueue.h"

namespace
{

// Holds the names and numbers of the enum tables as compile-time constants and hands them out as
// one list. Each member array pairs a Lua field name with its value, kTables pairs a global name
// with such an array, and LuaEnum::Tables returns a view of kTables that LuaEnum::Register walks
// from front to back. Nothing here changes at run time, so the data needs no set-up call and no
// lock. This first array is published under "ScaleMode" and is later replaced there, so its three
// names cannot be reached from scripts once registration has finished.
constexpr LuaEnumMember kCanvasScaleModeMembers[] = {
    {"FixedPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"FixedPhysicalSize", 2}};
// The values are cast from the C++ enumerators, so renumbering TaskQueuePriority carries over at
// the next compile. The names are plain strings and do not follow: an enumerator added to or
// renamed in C++ needs its line here changed by hand, or scripts read nil for the new name.
constexpr LuaEnumMember kTaskQueuePriorityMembers[] = {
    {"Begin", static_cast<double>(TaskQueuePriority::Begin)},
    {"Low", static_cast<double>(TaskQueuePriority::Low)},
    {"Normal", static_cast<double>(TaskQueuePriority::Normal)},
    {"High", static_cast<double>(TaskQueuePriority::High)},
    {"RealTime", static_cast<double>(TaskQueuePriority::RealTime)},
    {"End", static_cast<double>(TaskQueuePriority::End)}};
// NumType equals the number of kinds before it: Move to AutoMove take 0 to 6, which makes 7. A
// kind added after AutoMove would take 7 and push NumType to 8. Invalid is negative, so it lies
// outside the range from 0 up to NumType.
constexpr LuaEnumMember kBehaviorTypeMembers[] = {{"Move", 0},      {"AvatarMove", 1}, {"Turn", 2},
                                                  {"SkillJump", 3}, {"SkillMove", 4},  {"Fly", 5},
                                                  {"AutoMove", 6},  {"NumType", 7},    {"Invalid", -1}};
// The tweening library's ease curves, numbered in the library's order.
constexpr LuaEnumMember kEaseTypeMembers[] = {
    {"Linear", 0},      {"InSine", 1},        {"OutSine", 2},      {"InOutSine", 3},  {"InQuad", 4},
    {"OutQuad", 5},     {"InOutQuad", 6},     {"InCubic", 7},      {"OutCubic", 8},   {"InOutCubic", 9},
    {"InQuart", 10},    {"OutQuart", 11},     {"InOutQuart", 12},  {"InExpo", 13},    {"OutExpo", 14},
    {"InOutExpo", 15},  {"InCirc", 16},       {"OutCirc", 17},     {"InOutCirc", 18}, {"InElastic", 19},
    {"OutElastic", 20}, {"InOutElastic", 21}, {"InBack", 22},      {"OutBack", 23},   {"InOutBack", 24},
    {"InBounce", 25},   {"OutBounce", 26},    {"InOutBounce", 27}, {"Custom", 28}};
// The global for this array is "KTObjectMoveStyle", not the array's own name; scripts depend on
// the string in kTables, so the array can be renamed freely but the string cannot.
constexpr LuaEnumMember kObjectMoveStyleMembers[] = {
    {"OnGround", 0}, {"InSky", 1}, {"InWater", 2}, {"Jump", 3}};
// These are plain layer numbers with gaps (3, 6, 7 and 14 to 30 have no name), not bits to be
// combined. UI is 5 and UI_Model is 8; a mask for the UI layer would be 1 shifted left by 5, which
// is 32. Keep the numbers as they are when adding a name, since position in the array plays no
// part.
constexpr LuaEnumMember kLayerDefMembers[] = {
    {"Default", 0}, {"TransparentFX", 1}, {"IgnoreRaycast", 2}, {"Water", 4},
    {"UI", 5},      {"UI_Model", 8},      {"Player", 9},        {"FX", 10},
    {"Cook", 11},   {"Decorate", 12},     {"UI_Forever", 13},   {"Invisible", 31}};
// Cancel is 0, and Lua treats 0 as true, so a script has to compare with
// BehaviorFinishState.Cancel and cannot test the value by itself.
constexpr LuaEnumMember kBehaviorFinishStateMembers[] = {{"Cancel", 0}, {"Success", 1}, {"Clear", 2}};
// Zero has no name here, so a script that wants no flag set has to write the number itself.
constexpr LuaEnumMember kFxPlayFlagsMembers[] = {{"EnemyEffect", 1}};
// Numbering starts at 1, which leaves 0 without a name; a script that looks for a matching member
// finds none for 0.
constexpr LuaEnumMember kScrollToChildAlignMembers[] = {
    {"Top", 1}, {"Left", 2}, {"Middle", 3}, {"Bottom", 4}, {"Right", 5}, {"Insight", 6}, {"Insight2", 7}};
// The touch value comes first as 0, and the three mouse buttons follow as 1 to 3, so a mouse
// button's value is one more than its place among the buttons.
constexpr LuaEnumMember kInputTypeMembers[] = {
    {"FingerTouch", 0}, {"MouseLeft", 1}, {"MouseRight", 2}, {"MouseMiddle", 3}};

// The string is the Lua global that scripts use, and the array supplies its fields; the member
// count is taken from the array, so it cannot fall out of step. Order matters where a name occurs
// twice. "ScaleMode" is first made from kCanvasScaleModeMembers and then again from
// kScaleModeMembers; the second is a fresh table, not a merge, so ScaleMode.FixedPixelSize would
// be nil unless the later array has that name too. Moving either entry past the other would change
// what scripts see.
constexpr LuaEnumTable kTables[] = {
    {"AndroidActivityIndicatorStyle", kAndroidActivityIndicatorStyleMembers},
    {"AnimationBlendMode", kAnimationBlendModeMembers},
    {"AnimationCullingType", kAnimationCullingTypeMembers},
    {"AnimatorCullingMode", kAnimatorCullingModeMembers},
    {"AnisotropicFiltering", kAnisotropicFilteringMembers},
    {"AudioReverbPreset", kAudioReverbPresetMembers},
    {"AudioRolloff", kAudioRolloffMembers},
    {"SpeakerMode", kSpeakerModeMembers},
    {"AudioFileType", kAudioFileTypeMembers},
    {"AudioVelocityUpdateMode", kAudioVelocityUpdateModeMembers},
    {"AvatarIKGoal", kAvatarIKGoalMembers},
    {"AvatarTarget", kAvatarTargetMembers},
    {"SkinWeights", kSkinWeightsMembers},
    {"CalendarIdentifier", kCalendarIdentifierMembers},
    {"CalendarUnit", kCalendarUnitMembers},
    {"CameraClearMode", kCameraClearModeMembers},
    {"ScaleMode", kCanvasScaleModeMembers},
    {"CollisionDetectionMode", kCollisionDetectionModeMembers},
    {"CollisionDetectionMode2D", kCollisionDetectionMode2DMembers},
    {"CollisionFlags", kCollisionFlagsMembers},
    {"ColorSpace", kColorSpaceMembers},
    {"ComputeBufferType", kComputeBufferTypeMembers},
    {"JointMotion", kJointMotionMembers},
    {"CubemapFace", kCubemapFaceMembers},
    {"CursorMode", kCursorModeMembers},
    {"DepthTextureMode", kDepthTextureModeMembers},
    {"TerrainDetailRenderMode", kTerrainDetailRenderModeMembers},
    {"DeviceOrientation", kDeviceOrientationMembers},
    {"DeviceType", kDeviceTypeMembers},
    {"EventModifiers", kEventModifiersMembers},
    {"EventType", kEventTypeMembers},
    {"SpectrumWindow", kSpectrumWindowMembers},
    {"TextureFilterMode", kTextureFilterModeMembers},
    {"FocusType", kFocusTypeMembers},
    {"FogMode", kFogModeMembers},
    {"FontStyle", kFontStyleMembers},
    {"ForceMode", kForceModeMembers},
    {"MovieControlMode", kMovieControlModeMembers},
    {"MovieScalingMode", kMovieScalingModeMembers},
    {"HideFlags", kHideFlagsMembers},
    {"HumanBone", kHumanBoneMembers},
    {"ContentImagePosition", kContentImagePositionMembers},
    {"InputMethodMode", kInputMethodModeMembers},
    {"ActivityIndicatorStyle", kActivityIndicatorStyleMembers},
    {"DeviceGeneration", kDeviceGenerationMembers},
    {"JointProjectionMode", kJointProjectionModeMembers},
    {"KeyCode", kKeyCodeMembers},
    {"LightmapMode", kLightmapModeMembers},
    {"LightRenderMode", kLightRenderModeMembers},
    {"ShadowType", kShadowTypeMembers},
    {"LightType", kLightTypeMembers},
    {"LocationServiceState", kLocationServiceStateMembers},
    {"LogType", kLogTypeMembers},
    {"MeshTopology", kMeshTopologyMembers},
    {"NavigationPathState", kNavigationPathStateMembers},
    {"NetworkReachability", kNetworkReachabilityMembers},
    {"NonPowerOfTwoSupport", kNonPowerOfTwoSupportMembers},
    {"ObstacleAvoidanceType", kObstacleAvoidanceTypeMembers},
    {"OffMeshLinkType", kOffMeshLinkTypeMembers},
    {"ParticleSimulationSpace", kParticleSimulationSpaceMembers},
    {"MaterialCombineMode", kMaterialCombineModeMembers},
    {"AnimationPlayMode", kAnimationPlayModeMembers},
    {"PrimitiveShape", kPrimitiveShapeMembers},
    {"AnimationQueueMode", kAnimationQueueModeMembers},
    {"RemoteNotificationType", kRemoteNotificationTypeMembers},
    {"RenderingPath", kRenderingPathMembers},
    {"CanvasRenderMode", kCanvasRenderModeMembers},
    {"RenderTextureFormat", kRenderTextureFormatMembers},
    {"RenderTextureColorSpace", kRenderTextureColorSpaceMembers},
    {"BodyConstraints", kBodyConstraintsMembers},
    {"BodyInterpolation", kBodyInterpolationMembers},
    {"BodyInterpolation2D", kBodyInterpolation2DMembers},
    {"BodySleepMode2D", kBodySleepMode2DMembers},
    {"RotationDriveMode", kRotationDriveModeMembers},
    {"RuntimePlatform", kRuntimePlatformMembers},
    {"ScaleMode", kScaleModeMembers},
    {"ScreenOrientation", kScreenOrientationMembers},
    {"MessageOptions", kMessageOptionsMembers},
    {"ShadowProjection", kShadowProjectionMembers},
    {"SkinQuality", kSkinQualityMembers},
    {"CoordinateSpace", kCoordinateSpaceMembers},
    {"SpriteAlignment", kSpriteAlignmentMembers},
    {"SpriteMeshType", kSpriteMeshTypeMembers},
    {"SpritePackingMode", kSpritePackingModeMembers},
    {"SpritePackingRotation", kSpritePackingRotationMembers},
    {"SystemLanguage", kSystemLanguageMembers},
    {"TaskQueuePriority", kTaskQueuePriorityMembers},
    {"TerrainRenderFlags", kTerrainRenderFlagsMembers},
    {"TextAlignment", kTextAlignmentMembers},
    {"TextAnchor", kTextAnchorMembers},
    {"TextClipping", kTextClippingMembers},
    {"TextureCompressionQuality", kTextureCompressionQualityMembers},
    {"TextureFormat", kTextureFormatMembers},
    {"TextureWrapMode", kTextureWrapModeMembers},
    {"LoadingThreadPriority", kLoadingThreadPriorityMembers},
    {"TouchPhase", kTouchPhaseMembers},
    {"KeyboardType", kKeyboardTypeMembers},
    {"TransparencySortMode", kTransparencySortModeMembers},
    {"UserAuthorization", kUserAuthorizationMembers},
    {"AnimationWrapMode", kAnimationWrapModeMembers},
    {"BehaviorType", kBehaviorTypeMembers},
    {"EaseType", kEaseTypeMembers},
    {"KTObjectMoveStyle", kObjectMoveStyleMembers},
    {"LayerDef", kLayerDefMembers},
    {"BehaviorFinishState", kBehaviorFinishStateMembers},
    {"FxPlayFlags", kFxPlayFlagsMembers},
    {"ScrollToChildAlign", kScrollToChildAlignMembers},
    {"InputType", kInputTypeMembers},
};

} // namespace

std::span<const LuaEnumTable> LuaEnum::Tables()
{
    // The array converts to a span that carries its length. It has static storage, as do the
    // member arrays defined above, so callers may keep the view for the whole run and copy it
    // cheaply.
    return kTables;
}
