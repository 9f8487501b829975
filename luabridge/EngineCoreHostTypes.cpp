// The Lua members of the engine's core classes. Statics forward one engine
// member each; the forms below give them the shapes scripts call (a scene
// as its handle, a resolution of the screen, a rectangle utility that
// refuses a missing rectangle).
#include "luabridge/EngineCoreHostTypes.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EffectHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "util/ArgumentErrors.h"

#include <string>
#include <vector>

using namespace Ostrel;

namespace
{

// ---- Rectangle utilities: the rectangle is required, the camera is not ----
const RectLayoutTransform& RequireRect(const RectLayoutTransform* rect)
{
    // A destroyed rectangle can still be reached through a non-null pointer, so both cases are
    // tested and raise the same exception. The null test must come first, as IsDestroyed is called
    // through the pointer.
    if (rect == nullptr || rect->IsDestroyed())
        throw ArgumentNullException("rect");
    return *rect;
}

// Takes no camera, unlike the two functions below; the engine is called with the rectangle and the
// point alone.
bool RectangleContainsScreenPoint(RectLayoutTransform* rect, const Vector2& screenPoint)
{
    return RectLayoutUtility::RectangleContainsScreenPoint(RequireRect(rect), screenPoint);
}

// Has two results: the returned bool, and the point that the engine writes straight into
// worldPoint.value. The camera is passed on unchecked.
bool ScreenPointToWorldPointInRectangle(RectLayoutTransform* rect, const Vector2& screenPoint, Camera* camera,
                                        LuaOut<Vector3>& worldPoint)
{
    // RequireRect runs while the arguments are evaluated, so for a missing rectangle the exception
    // leaves before the engine is called and worldPoint stays as it was.
    return RectLayoutUtility::ScreenPointToWorldPointInRectangle(RequireRect(rect), screenPoint, camera,
                                                                 worldPoint.value);
}

// There is no rectangle to require here; a null camera goes through to the engine as it is.
Ray ScreenPointToRay(Camera* camera, const Vector2& screenPoint)
{
    return RectLayoutUtility::ScreenPointToRay(camera, screenPoint);
}

Rect ScreenRect(RectLayoutTransform* rect)
{
    return RectLayoutUtility::ScreenRect(RequireRect(rect));
}

// ---- Scenes as their handles ----
SceneHandle HandleOf(const Scene* scene)
{
    // Handle 0 stands for "no scene", so a script gets a SceneHandle in both cases and has to look
    // at its value.
    return SceneHandle{scene != nullptr ? scene->Handle() : 0};
}

// The form without a mode; the engine settles how the scene is loaded. It shares the Lua name
// LoadScene with the next function.
void LoadScene(const std::string& name)
{
    Scenes::LoadScene(name);
}

void LoadSceneInMode(const std::string& name, LoadSceneMode mode)
{
    Scenes::LoadScene(name, mode);
}

// The index is not checked here. If the engine answers with null, the script receives handle 0.
SceneHandle GetSceneAt(int index)
{
    return HandleOf(Scenes::GetSceneAt(index));
}

SceneHandle GetActiveScene()
{
    return HandleOf(Scenes::ActiveScene());
}

// ---- Application, screen, time ----
std::string PersistentDataPath()
{
    // The wrappers of this group return std::string by value, so the caller owns its copy.
    return Application::PersistentDataPath();
}
std::string DataPath()
{
    return Application::DataPath();
}
std::string StreamingAssetsPath()
{
    return Application::StreamingAssetsPath();
}
std::string Identifier()
{
    return Application::Identifier();
}
void Quit()
{
    Application::Quit();
}
// Bound under the same Lua name as Quit above; the number of arguments tells the two apart.
void QuitWithStatus(int exitStatus)
{
    Application::Quit(exitStatus);
}

// Builds a new value on each read from the present screen size. The refresh rate is the constant
// 60, not a measured one. Changing a field of the result in Lua changes only that copy; the screen
// is resized through SetResolution.
Resolution CurrentResolution()
{
    return Resolution{Screen::Width(), Screen::Height(), 60};
}

// The third parameter is there so that calls with three arguments fit; its value is ignored and
// only the size is passed on.
void SetResolution(int width, int height, bool /*fullScreen*/)
{
    Screen::SetSize(width, height);
}

// ---- Settings store, with the defaults as optional arguments ----
int GetInt(const std::string& key)
{
    // Called with the key alone, so the store's own default argument applies. The form with an
    // explicit default is bound directly from SettingsStore.
    return SettingsStore::GetInt(key);
}
float GetFloat(const std::string& key)
{
    return SettingsStore::GetFloat(key);
}
std::string GetString(const std::string& key)
{
    return SettingsStore::GetString(key);
}

std::string SystemUniqueIdentifier()
{
    return SystemInfo::DeviceUniqueIdentifier();
}

// ---- Text assets: the bytes, and the same bytes as text ----
std::string AssetText(const GenericAsset& asset)
{
    // Building from the byte range keeps zero bytes, where a C string would end at the first.
    // Nothing is decoded. Bytes() is called twice, so both calls must refer to the same buffer for
    // the two iterators to form a valid range.
    return std::string(asset.Bytes().begin(), asset.Bytes().end());
}

// ---- Sorting by layer name ----
std::string GroupLayerName(const SortingGroup& group)
{
    // The group holds only the layer's id; the name is looked up on each read.
    return SortingLayer::IDToName(group.SortingLayerID());
}
void SetGroupLayerName(SortingGroup& group, const std::string& name)
{
    // The name is not checked here: the id that NameToID answers with is what the group gets.
    group.SetSortingLayerID(SortingLayer::NameToID(name));
}

// ---- Animator controllers ----
int LayerCount(const AnimatorController& controller)
{
    // The size is converted to int, the number type these bindings use for counts.
    return static_cast<int>(controller.Layers().size());
}
int ParameterCount(const AnimatorController& controller)
{
    return static_cast<int>(controller.Parameters().size());
}

// ---- Timelines ----
int PlayState(const TimelinePlayer& player)
{
    // Scripts receive the state as the enumerator's number, so reordering the enum would change
    // what they compare with.
    return static_cast<int>(player.State());
}
int PlayerWrapMode(const TimelinePlayer& player)
{
    return static_cast<int>(player.WrapMode());
}
// Takes the mode as a plain number, the same form that PlayerWrapMode returns, so a value read can
// be written back.
void SetPlayerWrapMode(TimelinePlayer& player, int mode)
{
    // The cast below would accept any int, so the range is tested first: -1 and None + 1 both
    // throw. None is the upper bound, so a mode added with a higher number is refused until this
    // line changes. The argument is called "value" because the function serves as a property
    // setter.
    if (mode < 0 || mode > static_cast<int>(TimelineWrapMode::None))
        throw ArgumentOutOfRangeException("value", "not a wrap mode");
    player.SetWrapMode(static_cast<TimelineWrapMode>(mode));
}

} // namespace

// Lists no members; the descriptor gives the type its Lua name and its base.
KT_BIND_CLASS(Ostrel::EnableableComponent, Ostrel::Component, "Ostrel.EnableableComponent", true);

// Binds the functions above instead of the engine's own, so that a missing rectangle raises
// ArgumentNullException before the engine is reached.
KT_BIND_CLASS(
    Ostrel::RectLayoutUtility, HostObject, "Ostrel.RectLayoutUtility", true,
    LuaBind::StaticMethod<&RectangleContainsScreenPoint>("RectangleContainsScreenPoint"),
    LuaBind::StaticMethod<&ScreenPointToWorldPointInRectangle>("ScreenPointToWorldPointInRectangle"),
    LuaBind::StaticMethod<&ScreenPointToRay>("ScreenPointToRay"),
    LuaBind::StaticMethod<&ScreenRect>("ScreenRect"));

// The Lua name is SceneManager while the C++ class is Scenes. Scenes come back as SceneHandle
// values, not as pointers to the engine's objects.
KT_BIND_CLASS(Ostrel::Scenes, HostObject, "Ostrel.SceneManager", true,
              LuaBind::StaticMethod<&LoadScene>("LoadScene"),
              LuaBind::StaticMethod<&LoadSceneInMode>("LoadScene"),
              LuaBind::Property<&Scenes::SceneCount, nullptr>("sceneCount"),
              LuaBind::StaticMethod<&GetSceneAt>("GetSceneAt"),
              LuaBind::StaticMethod<&GetActiveScene>("GetActiveScene"));

// Only targetFrameRate has a setter; the other properties are read-only. The two Quit entries
// differ in the exit status.
KT_BIND_CLASS(
    Ostrel::Application, HostObject, "Ostrel.Application", true,
    LuaBind::Property<&PersistentDataPath, nullptr>("persistentDataPath"),
    LuaBind::Property<&DataPath, nullptr>("dataPath"),
    LuaBind::Property<&StreamingAssetsPath, nullptr>("streamingAssetsPath"),
    LuaBind::Property<&Identifier, nullptr>("identifier"),
    LuaBind::Property<&Application::Platform, nullptr>("platform"),
    LuaBind::Property<&Application::IsPlaying, nullptr>("isPlaying"),
    LuaBind::Property<&Application::TargetFrameRate, &Application::SetTargetFrameRate>("targetFrameRate"),
    LuaBind::StaticMethod<&Quit>("Quit"), LuaBind::StaticMethod<&QuitWithStatus>("Quit"));

// Width and height are read-only here, and a new size goes through SetResolution. The orientation
// is the one property that can be assigned.
KT_BIND_CLASS(Ostrel::Screen, HostObject, "Ostrel.Screen", true,
              LuaBind::Property<&Screen::Width, nullptr>("width"),
              LuaBind::Property<&Screen::Height, nullptr>("height"),
              LuaBind::Property<&Screen::Dpi, nullptr>("dpi"),
              LuaBind::Property<&Screen::Orientation, &Screen::SetOrientation>("orientation"),
              LuaBind::Property<&CurrentResolution, nullptr>("currentResolution"),
              LuaBind::StaticMethod<&SetResolution>("SetResolution"));

// Fields are bound directly, so a script can make a Resolution and fill it in. Doing so does not
// touch the screen.
KT_BIND_CLASS(Ostrel::Resolution, HostObject, "Ostrel.Resolution", true, LuaBind::Ctor<Resolution>(),
              LuaBind::Field<&Resolution::width>("width"), LuaBind::Field<&Resolution::height>("height"),
              LuaBind::Field<&Resolution::refreshRate>("refreshRate"));

// Only fixedDeltaTime and timeScale can be written. The Lua name "time" is the scaled time;
// unscaledTime is its counterpart.
KT_BIND_CLASS(Ostrel::Time, HostObject, "Ostrel.Time", true,
              LuaBind::Property<&Time::DeltaTime, nullptr>("deltaTime"),
              LuaBind::Property<&Time::UnscaledDeltaTime, nullptr>("unscaledDeltaTime"),
              LuaBind::Property<&Time::ScaledTime, nullptr>("time"),
              LuaBind::Property<&Time::UnscaledTime, nullptr>("unscaledTime"),
              LuaBind::Property<&Time::FrameCount, nullptr>("frameCount"),
              LuaBind::Property<&Time::RealtimeSinceStartup, nullptr>("realtimeSinceStartup"),
              LuaBind::Property<&Time::FixedDeltaTime, &Time::SetFixedDeltaTime>("fixedDeltaTime"),
              LuaBind::Property<&Time::FixedTime, nullptr>("fixedTime"),
              LuaBind::Property<&Time::TimeScale, &Time::SetTimeScale>("timeScale"));

// The level is a pair of methods, GetQualityLevel and SetQualityLevel, while the other settings
// are properties.
KT_BIND_CLASS(
    Ostrel::QualitySettings, HostObject, "Ostrel.QualitySettings", true,
    LuaBind::Property<&QualitySettings::Names, nullptr>("names"),
    LuaBind::StaticMethod<&QualitySettings::Level>("GetQualityLevel"),
    LuaBind::StaticMethod<&QualitySettings::SetLevel>("SetQualityLevel"),
    LuaBind::Property<&QualitySettings::VSyncCount, &QualitySettings::SetVSyncCount>("vSyncCount"),
    LuaBind::Property<&QualitySettings::AntiAliasing, &QualitySettings::SetAntiAliasing>("antiAliasing"),
    LuaBind::Property<&QualitySettings::MasterTextureLimit, &QualitySettings::SetMasterTextureLimit>(
        "masterTextureLimit"));

// Every property here lacks a setter, so scripts can only read them.
KT_BIND_CLASS(Ostrel::SystemInfo, HostObject, "Ostrel.SystemInfo", true,
              LuaBind::Property<&SystemInfo::DeviceModel, nullptr>("deviceModel"),
              LuaBind::Property<&SystemInfo::DeviceName, nullptr>("deviceName"),
              LuaBind::Property<&SystemUniqueIdentifier, nullptr>("deviceUniqueIdentifier"),
              LuaBind::Property<&SystemInfo::OperatingSystem, nullptr>("operatingSystem"),
              LuaBind::Property<&SystemInfo::GraphicsDeviceName, nullptr>("graphicsDeviceName"),
              LuaBind::Property<&SystemInfo::SystemMemorySize, nullptr>("systemMemorySize"),
              LuaBind::Property<&SystemInfo::GraphicsMemorySize, nullptr>("graphicsMemorySize"),
              LuaBind::Property<&SystemInfo::ProcessorCount, nullptr>("processorCount"));

// Each getter is bound twice: the function of this file takes the key alone, the store's own takes
// the key and a default. A call such as GetInt("volume", 5) therefore goes straight to the store,
// and GetInt("volume") goes through the wrapper.
KT_BIND_CLASS(Ostrel::SettingsStore, HostObject, "Ostrel.SettingsStore", true,
              LuaBind::StaticMethod<&GetInt>("GetInt"),
              LuaBind::StaticMethod<&SettingsStore::GetInt>("GetInt"),
              LuaBind::StaticMethod<&GetFloat>("GetFloat"),
              LuaBind::StaticMethod<&SettingsStore::GetFloat>("GetFloat"),
              LuaBind::StaticMethod<&GetString>("GetString"),
              LuaBind::StaticMethod<&SettingsStore::GetString>("GetString"),
              LuaBind::StaticMethod<&SettingsStore::SetInt>("SetInt"),
              LuaBind::StaticMethod<&SettingsStore::SetFloat>("SetFloat"),
              LuaBind::StaticMethod<&SettingsStore::SetString>("SetString"),
              LuaBind::StaticMethod<&SettingsStore::HasKey>("HasKey"),
              LuaBind::StaticMethod<&SettingsStore::DeleteKey>("DeleteKey"),
              LuaBind::StaticMethod<&SettingsStore::DeleteAll>("DeleteAll"),
              LuaBind::StaticMethod<&SettingsStore::Save>("Save"));

KT_BIND_CLASS(Ostrel::Cursor, HostObject, "Ostrel.Cursor", true,
              LuaBind::Property<&Cursor::Visible, &Cursor::SetVisible>("visible"),
              LuaBind::Property<&Cursor::LockState, &Cursor::SetLockState>("lockState"));

// Both names use the same getter. A Lua string can hold any bytes, so "bytes" is also a string and
// not an array of numbers.
KT_BIND_CLASS(Ostrel::GenericAsset, Ostrel::Object, "Ostrel.TextAsset", true,
              LuaBind::Property<&AssetText, nullptr>("text"),
              LuaBind::Property<&AssetText, nullptr>("bytes"));

KT_BIND_CLASS(Ostrel::FlareLayer, Ostrel::Behaviour, "Ostrel.FlareLayer", true);
KT_BIND_CLASS(Ostrel::LensFlare, Ostrel::Behaviour, "Ostrel.LensFlare", true,
              LuaBind::Property<&LensFlare::Brightness, &LensFlare::SetBrightness>("brightness"),
              LuaBind::Property<&LensFlare::FadeSpeed, &LensFlare::SetFadeSpeed>("fadeSpeed"),
              LuaBind::Property<&LensFlare::GetColor, &LensFlare::SetColor>("color"));

// The sorting order is bound through Renderer's members, which SpriteRenderer inherits. The line
// and particle renderers below do not list it.
KT_BIND_CLASS(Ostrel::SpriteRenderer, Ostrel::Renderer, "Ostrel.SpriteRenderer", true,
              LuaBind::Property<&SpriteRenderer::GetSprite, &SpriteRenderer::SetSprite>("sprite"),
              LuaBind::Property<&SpriteRenderer::GetColor, &SpriteRenderer::SetColor>("color"),
              LuaBind::Property<&SpriteRenderer::FlipX, &SpriteRenderer::SetFlipX>("flipX"),
              LuaBind::Property<&SpriteRenderer::FlipY, &SpriteRenderer::SetFlipY>("flipY"),
              LuaBind::Property<&Renderer::SortingOrder, &Renderer::SetSortingOrder>("sortingOrder"));
KT_BIND_CLASS(
    Ostrel::LineRenderer, Ostrel::Renderer, "Ostrel.LineRenderer", true,
    LuaBind::Property<&LineRenderer::PositionCount, &LineRenderer::SetPositionCount>("positionCount"),
    LuaBind::Method<&LineRenderer::GetPosition>("GetPosition"),
    LuaBind::Method<&LineRenderer::SetPosition>("SetPosition"),
    LuaBind::Property<&LineRenderer::StartWidth, &LineRenderer::SetStartWidth>("startWidth"),
    LuaBind::Property<&LineRenderer::EndWidth, &LineRenderer::SetEndWidth>("endWidth"),
    LuaBind::Property<&LineRenderer::StartColor, &LineRenderer::SetStartColor>("startColor"),
    LuaBind::Property<&LineRenderer::EndColor, &LineRenderer::SetEndColor>("endColor"),
    LuaBind::Property<&LineRenderer::UseWorldSpace, &LineRenderer::SetUseWorldSpace>("useWorldSpace"),
    LuaBind::Property<&LineRenderer::Loop, &LineRenderer::SetLoop>("loop"));
KT_BIND_CLASS(
    Ostrel::ParticleRenderer, Ostrel::Renderer, "Ostrel.ParticleRenderer", true,
    LuaBind::Property<&ParticleRenderer::RenderMode, &ParticleRenderer::SetRenderMode>("renderMode"),
    LuaBind::Property<&ParticleRenderer::MaxParticleSize, &ParticleRenderer::SetMaxParticleSize>(
        "maxParticleSize"),
    LuaBind::Property<&ParticleRenderer::SortingFudge, &ParticleRenderer::SetSortingFudge>("sortingFudge"));
KT_BIND_CLASS(
    Ostrel::Projector, Ostrel::Behaviour, "Ostrel.Projector", true,
    LuaBind::Property<&Projector::GetMaterial, &Projector::SetMaterial>("material"),
    LuaBind::Property<&Projector::NearClipPlane, &Projector::SetNearClipPlane>("nearClipPlane"),
    LuaBind::Property<&Projector::FarClipPlane, &Projector::SetFarClipPlane>("farClipPlane"),
    LuaBind::Property<&Projector::FieldOfView, &Projector::SetFieldOfView>("fieldOfView"),
    LuaBind::Property<&Projector::Orthographic, &Projector::SetOrthographic>("orthographic"),
    LuaBind::Property<&Projector::OrthographicSize, &Projector::SetOrthographicSize>("orthographicSize"),
    LuaBind::Property<&Projector::AspectRatio, &Projector::SetAspectRatio>("aspectRatio"),
    LuaBind::Property<&Projector::IgnoreLayers, &Projector::SetIgnoreLayers>("ignoreLayers"));

KT_BIND_CLASS(Ostrel::SortingLayer, HostObject, "Ostrel.SortingLayer", true,
              LuaBind::StaticMethod<&SortingLayer::NameToID>("NameToID"),
              LuaBind::StaticMethod<&SortingLayer::IDToName>("IDToName"),
              LuaBind::StaticMethod<&SortingLayer::GetLayerValueFromName>("GetLayerValueFromName"));
// sortingLayerID and sortingLayerName are two views of one stored id, so assigning either one
// changes what the other reads.
KT_BIND_CLASS(
    Ostrel::SortingGroup, Ostrel::Behaviour, "Ostrel.SortingGroup", true,
    LuaBind::Property<&SortingGroup::SortingLayerID, &SortingGroup::SetSortingLayerID>("sortingLayerID"),
    LuaBind::Property<&GroupLayerName, &SetGroupLayerName>("sortingLayerName"),
    LuaBind::Property<&SortingGroup::SortingOrder, &SortingGroup::SetSortingOrder>("sortingOrder"));

// The counts and the warmed-up state are read-only; WarmUp is the one call here that acts on the
// set.
KT_BIND_CLASS(Ostrel::ShaderVariantSet, Ostrel::Object, "Ostrel.ShaderVariantSet", true,
              LuaBind::Property<&ShaderVariantSet::ShaderCount, nullptr>("shaderCount"),
              LuaBind::Property<&ShaderVariantSet::VariantCount, nullptr>("variantCount"),
              LuaBind::Property<&ShaderVariantSet::IsWarmedUp, nullptr>("isWarmedUp"),
              LuaBind::Method<&ShaderVariantSet::WarmUp>("WarmUp"));

KT_BIND_CLASS(Ostrel::TextMesh, Ostrel::Component, "Ostrel.TextMesh", true,
              LuaBind::Property<&TextMesh::Text, &TextMesh::SetText>("text"),
              LuaBind::Property<&TextMesh::FontSize, &TextMesh::SetFontSize>("fontSize"),
              LuaBind::Property<&TextMesh::CharacterSize, &TextMesh::SetCharacterSize>("characterSize"),
              LuaBind::Property<&TextMesh::GetColor, &TextMesh::SetColor>("color"));

// Position and rotation have no setters; scripts move the body through MovePosition and
// MoveRotation. The velocities can be assigned directly.
KT_BIND_CLASS(
    Ostrel::RigidBody, Ostrel::Component, "Ostrel.RigidBody", true,
    LuaBind::Property<&RigidBody::Mass, &RigidBody::SetMass>("mass"),
    LuaBind::Property<&RigidBody::Drag, &RigidBody::SetDrag>("drag"),
    LuaBind::Property<&RigidBody::UseGravity, &RigidBody::SetUseGravity>("useGravity"),
    LuaBind::Property<&RigidBody::IsKinematic, &RigidBody::SetIsKinematic>("isKinematic"),
    LuaBind::Property<&RigidBody::Velocity, &RigidBody::SetVelocity>("velocity"),
    LuaBind::Property<&RigidBody::AngularVelocity, &RigidBody::SetAngularVelocity>("angularVelocity"),
    LuaBind::Property<&RigidBody::Position, nullptr>("position"),
    LuaBind::Property<&RigidBody::Rotation, nullptr>("rotation"),
    LuaBind::Method<&RigidBody::MovePosition>("MovePosition"),
    LuaBind::Method<&RigidBody::MoveRotation>("MoveRotation"),
    LuaBind::Method<&RigidBody::AddForce>("AddForce"));

// The base is Component, not Behaviour, so enabled is bound from the collider's own members.
KT_BIND_CLASS(Ostrel::Collider2D, Ostrel::Component, "Ostrel.Collider2D", true,
              LuaBind::Property<&Collider2D::Enabled, &Collider2D::SetEnabled>("enabled"),
              LuaBind::Property<&Collider2D::IsTrigger, &Collider2D::SetIsTrigger>("isTrigger"),
              LuaBind::Property<&Collider2D::Offset, &Collider2D::SetOffset>("offset"));
KT_BIND_CLASS(Ostrel::BoxCollider2D, Ostrel::Collider2D, "Ostrel.BoxCollider2D", true,
              LuaBind::Property<&BoxCollider2D::Size, &BoxCollider2D::SetSize>("size"),
              LuaBind::Method<&BoxCollider2D::OverlapPoint>("OverlapPoint"));

// Only the numbers of layers and parameters are given to Lua, through the two wrappers above, not
// the lists themselves.
KT_BIND_CLASS(Ostrel::AnimatorController, Ostrel::RuntimeAnimatorController, "Ostrel.AnimatorController",
              true, LuaBind::Property<&LayerCount, nullptr>("layerCount"),
              LuaBind::Property<&ParameterCount, nullptr>("parameterCount"));

// Here pause is a property that is read and assigned, unlike the Pause method of TimelinePlayer
// below.
KT_BIND_CLASS(Ostrel::AudioListener, Ostrel::Behaviour, "Ostrel.AudioListener", true,
              LuaBind::Property<&AudioListener::Volume, &AudioListener::SetVolume>("volume"),
              LuaBind::Property<&AudioListener::Pause, &AudioListener::SetPause>("pause"));

// Some Lua names differ from the C++ ones: playableAsset is Asset and extrapolationMode is the
// wrap mode. Assigning extrapolationMode goes through the range check in SetPlayerWrapMode and can
// throw. The state is read-only and changes by way of the methods.
KT_BIND_CLASS(Ostrel::TimelinePlayer, Ostrel::Behaviour, "Ostrel.TimelinePlayer", true,
              LuaBind::Property<&TimelinePlayer::Asset, &TimelinePlayer::SetAsset>("playableAsset"),
              LuaBind::Property<&TimelinePlayer::GetTime, &TimelinePlayer::SetTime>("time"),
              LuaBind::Property<&TimelinePlayer::Duration, nullptr>("duration"),
              LuaBind::Property<&PlayState, nullptr>("state"),
              LuaBind::Property<&PlayerWrapMode, &SetPlayerWrapMode>("extrapolationMode"),
              LuaBind::Method<&TimelinePlayer::Play>("Play"),
              LuaBind::Method<&TimelinePlayer::Pause>("Pause"),
              LuaBind::Method<&TimelinePlayer::Resume>("Resume"),
              LuaBind::Method<&TimelinePlayer::Stop>("Stop"),
              LuaBind::Method<&TimelinePlayer::Evaluate>("Evaluate"));
// Tracks are reached one at a time through GetOutputTrack, with outputTrackCount giving their
// number.
KT_BIND_CLASS(Ostrel::TimelineAsset, Ostrel::Object, "Ostrel.TimelineAsset", true,
              LuaBind::Property<&TimelineAsset::Duration, nullptr>("duration"),
              LuaBind::Property<&TimelineAsset::OutputTrackCount, nullptr>("outputTrackCount"),
              LuaBind::Method<&TimelineAsset::GetOutputTrack>("GetOutputTrack"));
// The times of a track are read-only; muted is the only thing a script can change on it.
KT_BIND_CLASS(Ostrel::TimelineTrack, Ostrel::Object, "Ostrel.TimelineTrack", true,
              LuaBind::Property<&TimelineTrack::Start, nullptr>("start"),
              LuaBind::Property<&TimelineTrack::End, nullptr>("end"),
              LuaBind::Property<&TimelineTrack::Duration, nullptr>("duration"),
              LuaBind::Property<&TimelineTrack::Muted, &TimelineTrack::SetMuted>("muted"));

// The C++ class is in the global namespace, but scripts see it under Ostrel. Everything on it is
// read-only.
KT_BIND_CLASS(BoundDownloadBuffer, HostObject, "Ostrel.DownloadBuffer", true,
              LuaBind::Property<&BoundDownloadBuffer::IsDone, nullptr>("isDone"),
              LuaBind::Property<&BoundDownloadBuffer::Text, nullptr>("text"),
              LuaBind::Property<&BoundDownloadBuffer::Length, nullptr>("length"));

// Returns the static descriptor by reference, so the result does not depend on the lifetime of
// this buffer.
const HostType& BoundDownloadBuffer::GetHostType() const
{
    return HostTypeOf<BoundDownloadBuffer>::info;
}
