// The renderers and scene effects that draw nothing here but keep what
// scripts set on them: sprite, line, particle and 3D text renderers, the
// projector, the sorting group, the camera's flare layer and the lens
// flare, the audio listener (its volume and pause are global) and the
// sorting layers by name. Main thread only.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

#include <string>
#include <vector>

namespace Ostrel
{

class SpriteRenderer : public Renderer
{
public:
    SpriteRenderer() = default;
    Sprite* GetSprite() const { return m_sprite.Get(); }
    void SetSprite(Sprite* sprite) { m_sprite = Handle<Sprite>(sprite); }
    // White at first.
    Color GetColor() const { return m_color; }
    void SetColor(const Color& color) { m_color = color; }
    bool FlipX() const { return m_flipX; }
    void SetFlipX(bool flip) { m_flipX = flip; }
    bool FlipY() const { return m_flipY; }
    void SetFlipY(bool flip) { m_flipY = flip; }

private:
    Handle<Sprite> m_sprite;
    Color m_color = Color::White();
    bool m_flipX = false;
    bool m_flipY = false;
};

// A line through its points, in world or local space.
class LineRenderer : public Renderer
{
public:
    LineRenderer() = default;
    int PositionCount() const { return static_cast<int>(m_positions.size()); }
    static constexpr int kMaxPositions = 65536;
    // A negative count reads as 0; new points are at the origin. Throws
    // std::out_of_range above kMaxPositions.
    void SetPositionCount(int count);
    // Throws std::out_of_range for an index outside the points.
    Vector3 GetPosition(int index) const;
    void SetPosition(int index, const Vector3& position);
    float StartWidth() const { return m_startWidth; }
    void SetStartWidth(float width) { m_startWidth = width; }
    float EndWidth() const { return m_endWidth; }
    void SetEndWidth(float width) { m_endWidth = width; }
    Color StartColor() const { return m_startColor; }
    void SetStartColor(const Color& color) { m_startColor = color; }
    Color EndColor() const { return m_endColor; }
    void SetEndColor(const Color& color) { m_endColor = color; }
    bool UseWorldSpace() const { return m_useWorldSpace; }
    void SetUseWorldSpace(bool world) { m_useWorldSpace = world; }
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }

private:
    std::vector<Vector3> m_positions;
    float m_startWidth = 1.0f;
    float m_endWidth = 1.0f;
    Color m_startColor = Color::White();
    Color m_endColor = Color::White();
    bool m_useWorldSpace = true;
    bool m_loop = false;
};

// How a particle system's particles are drawn.
enum class ParticleRenderMode
{
    Billboard = 0,
    Stretch = 1,
    HorizontalBillboard = 2,
    VerticalBillboard = 3,
    Mesh = 4,
    None = 5,
};

class ParticleRenderer : public Renderer
{
public:
    ParticleRenderer() = default;
    ParticleRenderMode RenderMode() const { return m_renderMode; }
    void SetRenderMode(ParticleRenderMode mode) { m_renderMode = mode; }
    // The largest particle as a part of the view's height; 0.5 at first.
    float MaxParticleSize() const { return m_maxParticleSize; }
    void SetMaxParticleSize(float size) { m_maxParticleSize = size; }
    float SortingFudge() const { return m_sortingFudge; }
    void SetSortingFudge(float fudge) { m_sortingFudge = fudge; }

private:
    ParticleRenderMode m_renderMode = ParticleRenderMode::Billboard;
    float m_maxParticleSize = 0.5f;
    float m_sortingFudge = 0.0f;
};

// A material cast along the object's forward axis (blob shadows, decals).
class Projector : public Behaviour
{
public:
    Projector() = default;
    Material* GetMaterial() const { return m_material.Get(); }
    void SetMaterial(Material* material) { m_material = Handle<Material>(material); }
    float NearClipPlane() const { return m_nearClipPlane; }
    void SetNearClipPlane(float distance) { m_nearClipPlane = distance; }
    float FarClipPlane() const { return m_farClipPlane; }
    void SetFarClipPlane(float distance) { m_farClipPlane = distance; }
    float FieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
    bool Orthographic() const { return m_orthographic; }
    void SetOrthographic(bool orthographic) { m_orthographic = orthographic; }
    float OrthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float size) { m_orthographicSize = size; }
    float AspectRatio() const { return m_aspectRatio; }
    void SetAspectRatio(float ratio) { m_aspectRatio = ratio; }
    // The layers it does not reach.
    int IgnoreLayers() const { return m_ignoreLayers; }
    void SetIgnoreLayers(int mask) { m_ignoreLayers = mask; }

private:
    Handle<Material> m_material;
    float m_nearClipPlane = 0.1f;
    float m_farClipPlane = 100.0f;
    float m_fieldOfView = 60.0f;
    bool m_orthographic = false;
    float m_orthographicSize = 10.0f;
    float m_aspectRatio = 1.0f;
    int m_ignoreLayers = 0;
};

// Where the renderers below it sort, as one.
class SortingGroup : public Behaviour
{
public:
    SortingGroup() = default;
    int SortingLayerID() const { return m_sortingLayerID; }
    void SetSortingLayerID(int id) { m_sortingLayerID = id; }
    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }

private:
    int m_sortingLayerID = 0;
    int m_sortingOrder = 0;
};

// The sorting layers: the default one (id 0), then the game's, which the
// host adds by name; the engine's reset keeps only the default.
class SortingLayer
{
public:
    // Each added name gets the next id and value; an existing name keeps its
    // own. Returns its id.
    static int Add(const std::string& name);
    // 0 for a name no layer has.
    static int NameToID(const std::string& name);
    // "" for an id no layer has.
    static std::string IDToName(int id);
    // The layer's place in the order (the default layer: 0); 0 for a name no
    // layer has.
    static int GetLayerValueFromName(const std::string& name);
    static std::vector<std::string> Names();

private:
    friend class Engine;
    static void Reset();
};

// Text drawn in the scene. Kept only.
class TextMesh : public Component
{
public:
    TextMesh() = default;
    const std::string& Text() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    // 0: the font's own size.
    int FontSize() const { return m_fontSize; }
    void SetFontSize(int size) { m_fontSize = size; }
    float CharacterSize() const { return m_characterSize; }
    void SetCharacterSize(float size) { m_characterSize = size; }
    Color GetColor() const { return m_color; }
    void SetColor(const Color& color) { m_color = color; }

private:
    std::string m_text;
    int m_fontSize = 0;
    float m_characterSize = 1.0f;
    Color m_color = Color::White();
};

// A camera's switch for lens flares.
class FlareLayer : public Behaviour
{
public:
    FlareLayer() = default;
};

class LensFlare : public Behaviour
{
public:
    LensFlare() = default;
    float Brightness() const { return m_brightness; }
    void SetBrightness(float brightness) { m_brightness = brightness; }
    float FadeSpeed() const { return m_fadeSpeed; }
    void SetFadeSpeed(float speed) { m_fadeSpeed = speed; }
    Color GetColor() const { return m_color; }
    void SetColor(const Color& color) { m_color = color; }

private:
    float m_brightness = 1.0f;
    float m_fadeSpeed = 3.0f;
    Color m_color = Color::White();
};

// The ears of the scene. Volume (0 to 1, clamped) and pause apply to every
// sound; 1 and not paused after a reset.
class AudioListener : public Behaviour
{
public:
    AudioListener() = default;
    static float Volume();
    static void SetVolume(float volume);
    static bool Pause();
    static void SetPause(bool paused);

private:
    friend class Engine;
    static void Reset();
};

} // namespace Ostrel
