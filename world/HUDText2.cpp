// Floating text entries: creation, animation along the curves, stacking.
#include "world/HUDText2.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "resources/ResourceManager.h"
#include "util/StopGameCleaner.h"

#include <algorithm>
#include <cmath>

namespace
{

// Shows floating texts and recycles their scene objects. Add takes an entry from mUnused, or
// builds one with MakeEntry, and appends it to mList; Update ages, moves and stacks the live
// entries and hands finished ones back to mUnused, as Clear does for all of them at once. The font
// is shared by all components and assigned in Add, so CreateFont has to have delivered it before
// the first text is added.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&HUDText2::ClearStaticState);

} // namespace

const HostType& HUDTextItem::GetHostType() const
{
    return TypeOf<HUDTextItem>();
}

const Ostrel::AnimationCurve& HUDText2::DefaultAlphaCurve()
{
    // Each key starts with time and value: opaque at 0.5 s, gone at 1 s. A text meant to be
    // readable for longer needs its own alpha curve.
    static const Ostrel::AnimationCurve curve({{0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}});
    return curve;
}

const Ostrel::AnimationCurve& HUDText2::DefaultScaleCurve()
{
    static const Ostrel::AnimationCurve curve({{0.0f, 0.1f, 0.0f, 0.0f}, {0.25f, 1.0f, 0.0f, 0.0f}});
    return curve;
}

void HUDText2::CreateFont(const std::string& fontPath)
{
    ResourceManager::AsyncLoadResourceManuallyAndCleanUp(fontPath, ResLoadOptions::Default(),
                                                         [](int, Ostrel::Object* asset)
                                                         {
                                                             // A failed load keeps the earlier font, but an asset
                                                             // that is not a font sets it to null. Entries
                                                             // already showing keep the font they were given in
                                                             // Add.
                                                             if (asset != nullptr)
                                                                 mTrueTypeFont = dynamic_cast<Ostrel::Font*>(asset);
                                                         });
}

void HUDText2::CreateCache()
{
    if (sCacheRoot.Get() != nullptr)
        return;
    Ostrel::SceneObject* root = Ostrel::SceneObject::Create("HudTextEntryCache");
    root->SetActive(false);
    Ostrel::Scenes::DontDestroyOnLoad(root);
    sCacheRoot = root;
}

void HUDText2::ClearStaticState()
{
    // Destroyed before the handle is dropped, since the root outlives scene changes and could not
    // be reached afterwards.
    if (Ostrel::SceneObject* root = sCacheRoot.Get())
        Ostrel::Object::DestroyImmediate(root);
    sCacheRoot = nullptr;
    mTrueTypeFont = nullptr;
    counter = 0;
}

HUDText2::Entry HUDText2::MakeEntry()
{
    Ostrel::SceneObject* obj =
        Ostrel::SceneObject::Create(std::to_string(counter++), Ostrel::TransformKind::RectLayout);
    obj->GetTransform()->SetParent(GetTransform(), false);
    obj->SetLayer(GetSceneObject()->Layer());
    Entry entry;
    entry.trans = obj->GetTransform();
    entry.renderer = obj->AddComponent<Ostrel::CanvasRenderer>();
    Ostrel::UI::Text* label = obj->AddComponent<Ostrel::UI::Text>();
    label->SetAlignment(Ostrel::TextAnchor::Middle);
    label->SetSupportRichText(false);
    label->SetRaycastTarget(false);
    label->SetHorizontalOverflow(Ostrel::HorizontalWrapMode::Overflow);
    entry.label = label;
    // Added up front but switched off, so that Add can turn the shadow on or off for each reuse
    // without adding components.
    Ostrel::UI::Shadow* shadow = obj->AddComponent<Ostrel::UI::Shadow>();
    shadow->SetEnabled(false);
    entry.shadow = shadow;
    return entry;
}

void HUDText2::Add(const HUDTextItem& item)
{
    // A text sent while the component is disabled is dropped, not queued.
    if (!Enabled())
        return;
    Entry entry;
    if (!mUnused.empty())
    {
        entry = std::move(mUnused.back());
        mUnused.pop_back();
    }
    else
        entry = MakeEntry();
    Ostrel::UI::Text* label = entry.label.Get();
    Ostrel::Transform* trans = entry.trans.Get();
    // A recycled entry may have lost its scene object in the meantime. It is replaced by a new
    // one, and both pointers are read again below because they belonged to the old entry.
    if (label == nullptr || trans == nullptr)
        entry = MakeEntry();
    label = entry.label.Get();
    trans = entry.trans.Get();
    // Unscaled time lets texts run on while game time is stopped. The birth time stays a double,
    // and only the small difference becomes a float, which keeps ages exact in long sessions.
    entry.bornTime = Ostrel::Time::UnscaledTimeAsDouble();
    trans->GetSceneObject()->SetActive(true);
    label->SetFont(mTrueTypeFont.Get());
    label->SetFontSize(item.fontSize);
    entry.fontSize = item.fontSize;
    // A reused entry still carries its last text's settings, so a field added to Entry must be set
    // here too.
    entry.liftTime = item.liftTime;
    entry.moveSpeed = item.moveSpeed;
    entry.useGravity = item.useGravity;
    entry.canOverlapped = item.canOverlapped;
    entry.color = item.color;
    entry.alphaCurve = item.alphaCurve;
    entry.scaleCurve = item.scaleCurve;
    label->SetColor(item.color);
    // Zero scale hides the text until Update gives it a size from its curve.
    trans->SetLocalScale(Ostrel::Vector3::Zero());
    label->SetText(item.text ? *item.text : std::string());
    entry.initOffset = item.offset;
    entry.curOffset = item.offset;
    trans->SetLocalPosition(item.offset);
    if (Ostrel::UI::Shadow* shadow = entry.shadow.Get())
    {
        if (item.useShadow)
        {
            shadow->SetEffectColor(item.shadowColor);
            shadow->SetEffectDistance(item.shadowDistance);
            shadow->SetUseGraphicAlpha(item.shadowUseGraphicAlpha);
            shadow->SetEnabled(true);
        }
        else
            shadow->SetEnabled(false);
    }
    // Appending keeps mList ordered from oldest to newest, which the stacking in Update relies on.
    mList.push_back(std::move(entry));
}

void HUDText2::Clear()
{
    for (Entry& entry : mList)
    {
        if (Ostrel::CanvasRenderer* renderer = entry.renderer.Get())
            renderer->SetAlpha(0.0f);
        mUnused.push_back(std::move(entry));
    }
    mList.clear();
}

void HUDText2::Update()
{
    const double now = Ostrel::Time::UnscaledTimeAsDouble();
    // Running backwards lets an entry be erased without skipping another, since only indices
    // already visited shift.
    for (std::size_t i = mList.size(); i-- > 0;)
    {
        Entry& entry = mList[i];
        const float t = static_cast<float>(now - entry.bornTime);
        // Gravity is a fixed pull of 100 * t * t. With moveSpeed.y 100 the text is at 50 - 25 = 25
        // after half a second, its highest point, and back at its start after one second.
        const float y = entry.useGravity ? entry.moveSpeed.y * t - 100.0f * t * t : entry.moveSpeed.y * t;
        entry.curOffset = entry.initOffset + Ostrel::Vector3{entry.moveSpeed.x * t, y, 0.0f};
        const float alpha =
            entry.alphaCurve ? entry.alphaCurve->Evaluate(t) : DefaultAlphaCurve().Evaluate(t);
        // The floor keeps a curve that reaches zero or below from collapsing or mirroring the
        // text.
        const float scale = std::max(
            entry.scaleCurve ? entry.scaleCurve->Evaluate(t) : DefaultScaleCurve().Evaluate(t), 0.001f);
        if (Ostrel::CanvasRenderer* renderer = entry.renderer.Get())
            renderer->SetAlpha(alpha);
        if (Ostrel::Transform* trans = entry.trans.Get())
            trans->SetLocalScale({scale, scale, 1.0f});
        if (t > entry.liftTime)
        {
            // The object stays active while it waits in mUnused, so zero alpha is what hides it.
            if (Ostrel::CanvasRenderer* renderer = entry.renderer.Get())
                renderer->SetAlpha(0.0f);
            mUnused.push_back(std::move(entry));
            mList.erase(mList.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else if (Ostrel::UI::Text* label = entry.label.Get())
            label->SetEnabled(true);
    }
    // From newest to oldest, each stacked entry is lifted by the heights of the newer ones: three
    // texts of size 20 sit 0, 30 and 60 up. Entries that may overlap are neither lifted nor
    // counted.
    float h = 0.0f;
    for (std::size_t i = mList.size(); i-- > 0;)
    {
        Entry& entry = mList[i];
        Ostrel::Transform* trans = entry.trans.Get();
        if (trans == nullptr)
            continue;
        if (entry.canOverlapped)
            trans->SetLocalPosition(entry.curOffset);
        else
        {
            trans->SetLocalPosition(entry.curOffset + Ostrel::Vector3{0.0f, h, 0.0f});
            h += std::nearbyint(static_cast<float>(entry.fontSize) * 1.5f);
        }
    }
}

void HUDText2::OnDisable(Ostrel::DisableReason /*reason*/)
{
    // Entries without a label go first, because the loop below uses the label unchecked. The
    // others stay in mList and keep ageing by the clock; Update switches their labels on again if
    // they have life left.
    std::erase_if(mList, [](const Entry& entry) { return entry.label.Get() == nullptr; });
    for (Entry& entry : mList)
    {
        entry.label.Get()->SetEnabled(false);
        if (Ostrel::UI::Shadow* shadow = entry.shadow.Get())
            shadow->SetEnabled(false);
    }
}

namespace
{

void AddFromLua(HUDText2& text, const std::shared_ptr<HUDTextItem>& item)
{
    // The component itself is argument 1 of the Lua call, so the item is reported as argument 2.
    if (item == nullptr)
        throw LuaArgError(2, "HUDTextItem expected, got nil");
    text.Add(*item);
}

} // namespace

KT_BIND_CLASS(HUDTextItem, HostObject, "HUDTextItem", true, LuaBind::Ctor<HUDTextItem>(),
              LuaBind::Field<&HUDTextItem::text>("text"), LuaBind::Field<&HUDTextItem::offset>("offset"),
              LuaBind::Field<&HUDTextItem::color>("color"), LuaBind::Field<&HUDTextItem::liftTime>("liftTime"),
              LuaBind::Field<&HUDTextItem::fontSize>("fontSize"),
              LuaBind::Field<&HUDTextItem::moveSpeed>("moveSpeed"),
              LuaBind::Field<&HUDTextItem::useGravity>("useGravity"),
              LuaBind::Field<&HUDTextItem::canOverlapped>("canOverlapped"),
              LuaBind::Field<&HUDTextItem::alphaCurve>("alphaCurve"),
              LuaBind::Field<&HUDTextItem::scaleCurve>("scaleCurve"),
              LuaBind::Field<&HUDTextItem::useShadow>("useShadow"),
              LuaBind::Field<&HUDTextItem::shadowColor>("shadowColor"),
              LuaBind::Field<&HUDTextItem::shadowDistance>("shadowDistance"),
              LuaBind::Field<&HUDTextItem::shadowUseGraphicAlpha>("shadowUseGraphicAlpha"));

// Add is bound through AddFromLua, so a nil item raises a Lua argument error instead of being
// dereferenced. isVisible has no setter and is read-only.
KT_BIND_CLASS(HUDText2, Ostrel::Behaviour, "HUDText2", false, LuaBind::Extension<&AddFromLua>("Add"),
              LuaBind::Property<&HUDText2::isVisible, nullptr>("isVisible"), LuaBind::Method<&HUDText2::Clear>("Clear"),
              LuaBind::StaticMethod<&HUDText2::CreateFont>("CreateFont"),
              LuaBind::StaticMethod<&HUDText2::CreateCache>("CreateCache"));
