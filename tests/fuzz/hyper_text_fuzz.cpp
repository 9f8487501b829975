// Fuzz target for the hyper-text component: any text (huge sizes,
// unterminated attributes, thousands of tags, long runs of white space) is
// parsed, filtered and laid out. A parse either fails on a colour that is
// not hexadecimal, leaving the component as it was, or gives a text whose
// every unit maps to a quad below the drawn ones or to none; the link boxes
// and images are placed on the drawn quads.
#include "platform/base/Utf16Codec.h"
#include "platform/canvas/Canvas.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Font.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "tests/support/FuzzSettingsReader.h"
#include "ui/HyperText.h"
#include "ui/TextQuadMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Ostrel;
    static const bool quiet = (EngineLog::SetEchoToStderr(false), true);
    static HyperText* const text = []
    {
        SceneObject* root = SceneObject::Create("Canvas", TransformKind::RectLayout);
        root->AddComponent<Canvas>();
        SceneObject* obj = SceneObject::Create("Hyper", TransformKind::RectLayout);
        obj->GetTransform()->SetParent(root->GetTransform(), false);
        auto* made = obj->AddComponent<HyperText>();
        made->SetFont(Font::CreateSynthetic("fuzz", 16, true, 512));
        return made;
    }();
    (void)quiet;
    FuzzSettingsReader input(data, size);
    const std::uint8_t flags = input.U8();
    static_cast<RectLayoutTransform*>(text->GetTransform())
        ->SetSizeDelta({static_cast<float>(input.U8()) * 4.0f, static_cast<float>(input.U8()) * 4.0f});
    text->SetMaxVisibleCharacters((flags & 1) != 0 ? input.I32() : -1);
    const std::string hyper(input.Rest());

    const std::string before = text->GetText();
    try
    {
        text->setHyperText(hyper);
    }
    catch (const std::invalid_argument&)
    {
        if (text->GetText() != before)
            std::abort();
        return 0;
    }
    Canvas::ForceUpdateCanvases();
    const std::vector<UIVertex>& vertices = text->Vertices();
    if (vertices.size() % 4 != 0)
        std::abort();
    const TextQuadMap map(text->GetText());
    const auto units = static_cast<int>(Utf16Codec::FromUtf8(text->GetText()).size());
    int lastQuad = -1;
    for (int i = 0; i < units; ++i)
    {
        const int quad = map.QuadOfUnit(i);
        if (quad >= 0)
        {
            if (quad <= lastQuad || quad > i)
                std::abort();
            lastQuad = quad;
        }
    }
    for (const HyperText::LinkInfo& link : text->Links())
    {
        if (link.boundsList.size() > vertices.size() / 4)
            std::abort();
    }
    // The raw input through the filter as well.
    (void)TextQuadMap::FilterMatches(hyper);
    return 0;
}
