// The small UI components.
#include "ui/SmallComponents.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/StencilMaterial.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

#include <sstream>

namespace Ostrel::UI
{

// Small behaviours that each tie one component of their scene object to other state. The sprite
// selector keeps an index into its list and pushes the chosen sprite to the image beside it. The
// toggled objects follow a toggle through a listener that lives from Start to OnDestroy. The cover
// image swaps its material by stencil depth, the sub-panel owns one generated object, and the
// debugger compares its text with the last one before logging. Lua reaches the selector, its
// entries and the sub-panel through the bindings at the end.
std::string ImageSpriteSelector::spriteName() const
{
    // Sprites is open to code and Lua, so the stored index may point past a list that has shrunk
    // or at an entry that is now null.
    if (!m_hasEverSet || m_currentIndex < 0 || m_currentIndex >= static_cast<int>(Sprites.size()) ||
        !Sprites[static_cast<std::size_t>(m_currentIndex)])
        return {};
    return Sprites[static_cast<std::size_t>(m_currentIndex)]->name;
}

void ImageSpriteSelector::setSpriteName(const std::string& name)
{
    // After a failed search spriteName() is "", so the same unknown name is searched again and
    // finds an entry added in the meantime.
    if (m_hasEverSet && name == spriteName())
        return;
    // The image is looked up on the first set only; one added later is not picked up.
    if (!m_hasEverSet)
        m_targetImage = GetSceneObject()->GetComponent<Image>();
    m_hasEverSet = true;
    m_currentIndex = -1;
    for (std::size_t i = 0; i < Sprites.size(); ++i)
    {
        if (Sprites[i] && Sprites[i]->name == name)
        {
            // With duplicate names the first entry wins, as in GetSpriteByName.
            m_currentIndex = static_cast<int>(i);
            break;
        }
    }
    if (Image* image = m_targetImage.Get())
        image->SetSprite(m_currentIndex >= 0 ? Sprites[static_cast<std::size_t>(m_currentIndex)]->sprite.Get()
                                             : nullptr);
}

Sprite* ImageSpriteSelector::GetSpriteByName(const std::string& name) const
{
    for (const std::shared_ptr<OneSprite>& one : Sprites)
        if (one && one->name == name)
            return one->sprite.Get();
    return nullptr;
}

void ToggledObjects::Start()
{
    m_toggle = GetSceneObject()->GetComponent<Toggle>();
    if (Toggle* toggle = m_toggle.Get())
    {
        // The listener captures this, so OnDestroy has to remove it. It reports later changes
        // only; the Apply below brings the objects in line with the toggle's present state.
        m_listener = toggle->OnValueChanged().AddListener([this](bool on) { Apply(on); });
        Apply(toggle->IsOn());
    }
}

void ToggledObjects::OnEnable()
{
    // Changes made while this component was disabled were dropped by Apply, so enabling catches
    // up. Before Start has found the toggle this does nothing.
    if (Toggle* toggle = m_toggle.Get())
        Apply(toggle->IsOn());
}

void ToggledObjects::OnDestroy()
{
    if (Toggle* toggle = m_toggle.Get())
        toggle->OnValueChanged().RemoveListener(m_listener);
}

void ToggledObjects::Apply(bool on)
{
    if (!Enabled())
        return;
    for (const Handle<SceneObject>& obj : activate)
        if (SceneObject* o = obj.Get())
            o->SetActive(on);
    // Runs second, so an object in both lists ends up with !on.
    for (const Handle<SceneObject>& obj : deactivate)
        if (SceneObject* o = obj.Get())
            o->SetActive(!on);
}

Material* CoverImage::GetModifiedMaterial(Material* baseMaterial)
{
    const int depth = StencilDepth();
    if (depth < 1 || HasOwnMask())
        return baseMaterial;
    // One bit for each enclosing mask: depth 1 gives 1, depth 2 gives 3, depth 3 gives 7. At depth
    // 2 a pixel holding 3 lies inside both masks and fails NotEqual, so it is not drawn.
    const int bits = (1 << depth) - 1;
    return UseStencilVariant(
        baseMaterial, {bits, StencilOp::Keep, CompareFunction::NotEqual, ColorWriteMask::All, bits, 0});
}

void SubPanel::Clear()
{
    if (SceneObject* panel = m_panelInstance.Get())
        Object::DestroyImmediate(panel);
    // Both fields are reset even if the panel had already been destroyed elsewhere, so Generated()
    // does not outlive its panel.
    m_panelInstance = nullptr;
    m_generated = false;
}

void RectTransformDebugger::Update()
{
    const auto* rect = dynamic_cast<const RectLayoutTransform*>(GetTransform());
    if (rect == nullptr)
        return;
    Vector3 local[4];
    Vector3 world[4];
    rect->GetLocalCorners(local);
    rect->GetWorldCorners(world);
    std::ostringstream text;
    // The stand-in tracks no driven properties: the flags read 0.
    text << "anchoredPosition3D=" << rect->AnchoredPosition3D() << "\r\noffset=" << rect->OffsetMin() << ", "
         << rect->OffsetMax() << "\r\nsizeDelta = " << rect->SizeDelta()
         << "\r\nlocalPosition=" << rect->LocalPosition() << "\r\nlocalEular=" << rect->LocalEulerAngles()
         << "\r\nlocalRect=" << local[0] << "," << local[1] << "," << local[2] << "," << local[3]
         << "\r\nworldRect=" << world[0] << "," << world[1] << "," << world[2] << "," << world[3]
         << "\r\ndrivenProps=0";
    std::string built = text.str();
    // The whole text is rebuilt on each update, but an unchanged one stops here and the log gets a
    // line only when some value moved.
    if (built == info)
        return;
    info = std::move(built);
    EngineLog::LogWarning(info);
}

} // namespace Ostrel::UI

using Ostrel::UI::ImageSpriteSelector;
using Ostrel::UI::SubPanel;

KT_BIND_CLASS(ImageSpriteSelector::OneSprite, HostObject, "Ostrel.UI.ImageSpriteSelector+OneSprite", false,
              LuaBind::Field<&ImageSpriteSelector::OneSprite::name>("name"),
              LuaBind::Field<&ImageSpriteSelector::OneSprite::sprite>("sprite"));
KT_BIND_CLASS(
    ImageSpriteSelector, Ostrel::Behaviour, "Ostrel.UI.ImageSpriteSelector", true,
    LuaBind::Property<&ImageSpriteSelector::spriteName, &ImageSpriteSelector::setSpriteName>("spriteName"),
    LuaBind::Field<&ImageSpriteSelector::Sprites>("Sprites"),
    LuaBind::Field<&ImageSpriteSelector::SpriteToTest>("SpriteToTest"),
    LuaBind::Method<&ImageSpriteSelector::GetSpriteByName>("GetSpriteByName"));
KT_BIND_CLASS(SubPanel, Ostrel::Behaviour, "Ostrel.UI.SubPanel", true,
              LuaBind::Method<&SubPanel::Clear>("Clear"));
