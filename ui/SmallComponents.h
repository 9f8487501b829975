// The small UI components: ImageSpriteSelector (shows a sprite of its list
// by name on the own image), ToggledObjects (objects switched on and off by
// the own toggle), CoverImage (an image drawn only outside the enclosing
// stencil masks), SubPanel (the placeholder of a generated panel) and
// RectTransformDebugger (logs its rectangle's values whenever they change).
// Main thread only.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/Toggle.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/PersistentEvent.h"

#include <memory>
#include <string>
#include <vector>

namespace Ostrel::UI
{

class ImageSpriteSelector : public Behaviour
{
public:
    class OneSprite : public HostObject
    {
    public:
        std::string name;
        Handle<Sprite> sprite;
    };

    ImageSpriteSelector() = default;

    // The current entry's name; "" before the first set or with none current.
    std::string spriteName() const;
    // Shows the first entry named name (none: no sprite, no entry current);
    // nothing when that name was set last.
    void setSpriteName(const std::string& name);
    // The first entry's sprite of that name, or null.
    Sprite* GetSpriteByName(const std::string& name) const;

    std::vector<std::shared_ptr<OneSprite>> Sprites;
    std::string SpriteToTest;

private:
    bool m_hasEverSet = false;
    Handle<Image> m_targetImage;
    int m_currentIndex = -1;
};

class ToggledObjects : public Behaviour
{
public:
    ToggledObjects() = default;

    std::vector<Handle<SceneObject>> activate;
    std::vector<Handle<SceneObject>> deactivate;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    // activate := on, deactivate := !on (missing objects skipped), while
    // this component is enabled.
    void Apply(bool on);

    Handle<Toggle> m_toggle;
    Events::PersistentEventBase::ListenerId m_listener = 0;
};

class CoverImage final : public Image
{
public:
    CoverImage() = default;

protected:
    // Inside d >= 1 enclosing masks (and no enabled mask of its own): the
    // variant with reference and read mask (1 << d) - 1 that passes where
    // the stencil differs, keep, write mask 0.
    Material* GetModifiedMaterial(Material* baseMaterial) override;
};

class SubPanel : public Behaviour
{
public:
    SubPanel() = default;

    // Destroys the panel instance at once and forgets it.
    void Clear();
    void SetPanelInstance(SceneObject* panel)
    {
        m_panelInstance = panel;
        m_generated = panel != nullptr;
    }
    SceneObject* PanelInstance() const { return m_panelInstance.Get(); }
    bool Generated() const { return m_generated; }

    std::string m_panelGUID;

private:
    bool m_generated = false;
    Handle<SceneObject> m_panelInstance;
};

class RectTransformDebugger : public Behaviour
{
public:
    RectTransformDebugger() = default;

    // The text logged last.
    const std::string& Info() const { return info; }

protected:
    void Update() override;

private:
    std::string info;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::ImageSpriteSelector);
KT_HOST_TYPE(Ostrel::UI::ImageSpriteSelector::OneSprite);
KT_HOST_TYPE(Ostrel::UI::SubPanel);
