// HUDText2: a UI component showing short-lived text entries, each rising,
// fading and scaling along curves of its age (unscaled seconds), stacked so
// that newer texts push older ones up. Entries are scene objects under the
// component, reused once they end. The shared font is loaded once for all.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/CanvasRenderer.h"
#include "platform/canvas/Shadow.h"
#include "platform/canvas/Text.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Font.h"
#include "platform/engine/Handle.h"
#include "world/HUDTextItem.h"

#include <string>
#include <vector>

class HUDText2 : public Ostrel::Behaviour
{
public:
    struct Entry
    {
        double bornTime = 0.0;
        Ostrel::Vector3 initOffset;
        Ostrel::Vector3 curOffset;
        Ostrel::Color color;
        Ostrel::Handle<Ostrel::UI::Text> label;
        Ostrel::Handle<Ostrel::UI::Shadow> shadow;
        Ostrel::Handle<Ostrel::CanvasRenderer> renderer;
        Ostrel::Handle<Ostrel::Transform> trans;
        float liftTime = 0.0f;
        Ostrel::Vector3 moveSpeed;
        bool useGravity = false;
        bool canOverlapped = true;
        int fontSize = 20;
        std::shared_ptr<BoundAnimationCurve> alphaCurve;
        std::shared_ptr<BoundAnimationCurve> scaleCurve;
    };

    // Nothing while the component is disabled.
    void Add(const HUDTextItem& item);
    bool isVisible() const { return !mList.empty(); }
    // Every live entry ends at once (alpha 0).
    void Clear();
    const std::vector<Entry>& Entries() const { return mList; }
    int UnusedCount() const { return static_cast<int>(mUnused.size()); }

    static void CreateFont(const std::string& fontPath);
    static Ostrel::Font* SharedFont() { return mTrueTypeFont.Get(); }
    static void CreateCache();
    static const Ostrel::AnimationCurve& DefaultAlphaCurve();
    static const Ostrel::AnimationCurve& DefaultScaleCurve();
    static void ClearStaticState();

protected:
    void Update() override;
    void OnDisable(Ostrel::DisableReason reason) override;

private:
    Entry MakeEntry();

    std::vector<Entry> mList;
    std::vector<Entry> mUnused;

    static inline int counter = 0;
    static inline Ostrel::Handle<Ostrel::Font> mTrueTypeFont;
    static inline Ostrel::Handle<Ostrel::SceneObject> sCacheRoot;
};

KT_HOST_TYPE(HUDText2);
