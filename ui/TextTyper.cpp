// The typewriter's steps and its count of drawn quads.
#include "ui/TextTyper.h"

#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <climits>

namespace Ostrel::UI
{

void TextTyper::Awake()
{
    // A text assigned before Awake is kept; otherwise the Text on the same object is taken.
    if (mText.Get() == nullptr)
        mText = GetSceneObject()->GetComponent<Text>();
}

void TextTyper::Start()
{
    if (playOnStart && mText.Get() != nullptr)
        TypeText(mText.Get()->GetText(), delay, 0.0f);
}

int TextTyper::VisibleQuadCount()
{
    Text* text = mText.Get();
    if (text == nullptr || text->GetFont() == nullptr)
        return 0;
    const RectLayoutTransform* rect = text->GetRectTransform();
    const Rect box = rect != nullptr ? rect->GetRect() : Rect();
    // Laid out afresh here, so the count follows the text and rectangle of this moment. Each quad
    // has four vertices.
    m_measure.PopulateWithErrors(text->GetText(), text->GetGenerationSettings(Vector2(box.width, box.height)),
                                 text->GetSceneObject());
    return m_measure.VertexCount() / 4;
}

void TextTyper::TypeText(const std::string& text, float newDelay, float newDelayBeforeTyping)
{
    Text* target = mText.Get();
    if (target == nullptr)
        return;
    target->SetText(text);
    delay = newDelay;
    delayBeforeTyping = newDelayBeforeTyping;
    // Counted after SetText, since the count is taken from the component's own text.
    const int count = VisibleQuadCount();
    if (IsActiveAndEnabled())
    {
        StopAllRoutines();
        StartRoutine(TypeRoutine(count));
    }
    else
    {
        // No routine is started while inactive, so the text shows whole at once.
        target->SetMaxVisibleCharacters(count);
    }
}

Routine TextTyper::TypeRoutine(int count)
{
    state = WaitingBeforeTyping;
    co_yield WaitSeconds{delayBeforeTyping};
    state = Typing;
    // At least 1, so that the steps make progress. With count 10 and charShowNumber 3 they show 3,
    // 6, 9 and 12, and the fourth ends the loop because 12 >= 10.
    const long long perStep = std::max(charShowNumber, 1);
    for (long long step = 1;; ++step)
    {
        if (step > count)
            break;
        const long long shown = perStep * step;
        if (Text* target = mText.Get())
            target->SetMaxVisibleCharacters(static_cast<int>(std::min<long long>(shown, INT_MAX)));
        if (shown >= count)
            break;
        co_yield WaitSeconds{delay};
    }
    state = Idle;
}

void TextTyper::FinishType()
{
    // Set here because a stopped routine never reaches its own last line.
    state = Idle;
    StopAllRoutines();
    if (mText.Get() != nullptr)
        mText.Get()->SetMaxVisibleCharacters(VisibleQuadCount());
}

} // namespace Ostrel::UI
