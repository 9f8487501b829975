// CenterOnChild: snaps a paged scroll view to one of its content's pages
// (the content's children whose own active flag is set), MoveCount pages a
// step. A new index sets the target position index / n (n = pages minus
// MoveCount) and the view smooths towards it over realAdjustTime, announcing
// the new index and, on arrival, the end of the adjustment. A drag hands
// over to the user; its end throws the view by the content's tracked
// velocity and snaps to the index nearest where it would land. Positions
// are along the view's scroll axis (horizontal first). Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/HostType.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"

class CenterOnChild : public Ostrel::Events::UIBehaviour,
                      public Ostrel::Events::IBeginDragHandler,
                      public Ostrel::Events::IEndDragHandler
{
public:
    using CenterChangeEvent = CustomOstrelEvent<int>;
    using AdjustEndEvent = CustomOstrelEvent<>;

    CenterOnChild() = default;

    int curChildIndex() const { return m_curChildIndex; }
    // Out of range: a warning and no change; the same index does nothing.
    void SetCurChildIndex(int index);
    void ForceCenter(int index);
    void ForceCenterImmediately(int index);
    void MoveNext();
    void MovePrev();
    CenterChangeEvent& onCenterChange() { return m_centerChangeEvent; }
    AdjustEndEvent& onAdjustEnd() { return m_adjustEndEvent; }

    void OnBeginDrag(Ostrel::Events::PointerEventData& eventData) override;
    void OnEndDrag(Ostrel::Events::PointerEventData& eventData) override;

    // The pages now, and n: pages minus MoveCount.
    int ChildCount() const;
    float TargetNormalizePosition() const { return m_targetNormalizePosition; }
    bool IsAdjusting() const { return m_bAdjusting; }

    int MoveCount = 1;
    float dampTime = 0.5f;
    float nextChildThreshold = 0.0f;
    Ostrel::Handle<Ostrel::UI::ScrollRect> m_scrollRect;
    float adjustTime = 0.1f;
    float realAdjustTime = 0.1f;
    bool moveImmediately = false;
    int m_curChildIndex = 0;
    int m_lastChildIndex = 0;
    Ostrel::Vector2 m_beginPosition;
    bool m_bAdjusting = false;
    float m_targetNormalizePosition = 0.0f;
    Ostrel::Vector2 m_PrevPosition;
    Ostrel::Vector2 m_Velocity;
    float m_speed = 0.0f;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    // 0 horizontal, 1 vertical, -1 none.
    int ScrollAxis() const;
    bool ValidIndex(int index) const;
    void ReCenter();

    CenterChangeEvent m_centerChangeEvent;
    AdjustEndEvent m_adjustEndEvent;
};

KT_HOST_TYPE(CenterOnChild);
