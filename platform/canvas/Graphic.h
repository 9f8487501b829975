// The drawn UI elements: Graphic (colour, whether it takes pointer rays, the
// canvas it belongs to), MaskableGraphic, and the stock Image and Text. The
// stand-in keeps what they would draw and draws nothing. Main thread only.
#pragma once

#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Color.h"

#include <string>

namespace Ostrel
{
class Canvas;
class RectLayoutTransform;
} // namespace Ostrel

namespace Ostrel::UI
{

class Graphic : public Events::UIBehaviour
{
public:
    const Color& GetColor() const { return m_color; }
    void SetColor(const Color& color) { m_color = color; }
    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool value) { m_raycastTarget = value; }
    // The nearest enabled canvas on this object or above it.
    Canvas* GetCanvas() const;
    // Null on an object without a layout rectangle.
    RectLayoutTransform* GetRectTransform() const;

protected:
    Graphic() = default;

private:
    Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_raycastTarget = true;
};

class MaskableGraphic : public Graphic
{
public:
    bool Maskable() const { return m_maskable; }
    void SetMaskable(bool value) { m_maskable = value; }

protected:
    MaskableGraphic() = default;

private:
    bool m_maskable = true;
};

class Image : public MaskableGraphic
{
public:
    Image() = default;
};

class Text : public MaskableGraphic
{
public:
    Text() = default;

    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    int FontSize() const { return m_fontSize; }
    void SetFontSize(int size) { m_fontSize = size; }

private:
    std::string m_text;
    int m_fontSize = 14;
};

} // namespace Ostrel::UI
