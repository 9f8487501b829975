// Device insets of UI elements.
#include "ui/UIAdjustmentsByDevices.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "resources/AFileWrapper.h"
#include "util/ArgumentErrors.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{

using Self = UIAdjustmentsByDevices;

// The records are not in the registration list: scripts reach their fields
// through the reflection path.

// Every element that woke, for Simulate.
std::vector<Ostrel::Handle<Self>>& Elements()
{
    // A function-local static is built on first use, so the list exists no matter which element or
    // script call comes first. It holds handles, not owners: an entry whose element is gone yields
    // null and stays until the next Awake drops it.
    static std::vector<Ostrel::Handle<Self>> s_elements;
    return s_elements;
}

// A decimal number as a 32-bit float, the same in every locale; a missing
// attribute is 0.
float Number(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return 0.0f;
    // The whole text has to be a number. "12.5" passes; "12px" stops early at "p" and throws, and
    // an attribute that is present but blank throws as well, unlike a missing one. from_chars also
    // takes no leading space or plus sign.
    const char* text = attribute.value();
    const char* end = text + std::strlen(text);
    float value = 0.0f;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end)
        throw std::runtime_error(std::string("device offset config: ") + name + " of <" + node.name() +
                                 "> is not a number: " + text);
    return value;
}

// Turns the children of one orientation node into four edges, each value multiplied by scale. An
// edge that has no node keeps the zeros of EdgeConfig, which means no inset there.
Self::OrientationConfig ReadOrientation(const pugi::xml_node& node, float scale)
{
    Self::OrientationConfig config;
    for (const pugi::xml_node& edgeNode : node.children())
    {
        // The numbers are read before the tag is looked at, so a malformed value under an unknown
        // tag fails the read too.
        const Self::EdgeConfig edge{Number(edgeNode, "edge") * scale, Number(edgeNode, "corner") * scale};
        const std::string_view tag = edgeNode.name();
        if (tag == "left")
            config.left = edge;
        else if (tag == "right")
            config.right = edge;
        else if (tag == "top")
            config.top = edge;
        else if (tag == "bottom")
            config.bottom = edge;
    }
    return config;
}

} // namespace

void UIAdjustmentsByDevices::SetupDevice(const std::string& device, int screenW, int screenH)
{
    // Leaves a text given earlier to SetupDeviceWithConfigXML in place, and GetDeviceConfig goes
    // on preferring it to the file. The size is used just for relative entries.
    s_curDevice = device;
    s_screenW = static_cast<float>(screenW);
    s_screenH = static_cast<float>(screenH);
}

void UIAdjustmentsByDevices::SetupDeviceWithConfigXML(const std::string& device,
                                                      const std::string& deviceConfigXml)
{
    // The screen size is not touched here. A relative entry needs SetupDevice to have supplied
    // one; with the initial size of 0 x 0 CalcParams returns zero offsets.
    s_curDevice = device;
    s_deviceConfigXML = deviceConfigXml;
}

void UIAdjustmentsByDevices::Simulate(const std::string& device, int orientation)
{
    // Device and orientation are stored before the read, because GetDeviceConfig looks up
    // s_curDevice and the elements below ask GetScreenOrientation. An orientation of 0 ends the
    // simulation and lets the screen's own orientation count again.
    s_curDevice = device;
    s_simulatedOrientation = orientation;
    // Forgotten first, so that a failed read leaves no configuration of
    // another device behind.
    s_deviceUIOffsetCfg = nullptr;
    // Goes straight to the parser, without the check for "normal" that DeviceUIOffsetCfg makes. If
    // it throws, no element is adjusted and the cache stays null.
    s_deviceUIOffsetCfg = GetDeviceConfig();
    // A copy, because adjusting can run other code through the canvas update, and an element that
    // wakes there appends to the list and would invalidate the loop.
    const std::vector<Ostrel::Handle<Self>> elements = Elements();
    for (const Ostrel::Handle<Self>& held : elements)
    {
        // Elements on inactive objects are passed over; they pick up the new device and
        // orientation in OnEnable.
        if (Self* element = held.Get(); element != nullptr && element->GetSceneObject()->ActiveInHierarchy())
            element->ForceUpdateUIInner();
    }
}

std::shared_ptr<const UIAdjustmentsByDevices::DeviceConfig> UIAdjustmentsByDevices::DeviceUIOffsetCfg()
{
    // Null doubles as "not loaded yet", so a device without an entry is looked up again on each
    // call. Once a record is cached it is returned whatever s_curDevice says; Simulate is what
    // replaces it.
    if (!s_deviceUIOffsetCfg && s_curDevice != "normal")
        s_deviceUIOffsetCfg = GetDeviceConfig();
    return s_deviceUIOffsetCfg;
}

std::shared_ptr<const UIAdjustmentsByDevices::DeviceConfig> UIAdjustmentsByDevices::GetDeviceConfig()
{
    if (s_curDevice.empty())
        return nullptr;
    // A text handed over by a script takes precedence over the file, which is then not opened.
    const std::string xml =
        s_deviceConfigXML.empty() ? AFileWrapper::af_ReadAllText(m_configFilePath) : s_deviceConfigXML;
    return ParseDeviceConfig(xml, s_curDevice, s_screenW, s_screenH);
}

std::shared_ptr<const UIAdjustmentsByDevices::DeviceConfig>
UIAdjustmentsByDevices::ParseDeviceConfig(const std::string& xml, const std::string& device, float screenW,
                                          float screenH)
{
    if (device.empty())
        return nullptr;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed)
        throw std::runtime_error(std::string("device offset config: ") + parsed.description());
    for (const pugi::xml_node& entry : document.document_element().children())
    {
        // An entry without a name attribute compares as an empty name, which cannot match since an
        // empty device was turned away above. The first match returns from the loop, so later
        // entries of the same device are not even checked for bad numbers.
        if (entry.type() != pugi::node_element || device != entry.attribute("name").value())
            continue;
        auto config = std::make_shared<DeviceConfig>();
        const float width = Number(entry, "screen_res_w");
        const float height = Number(entry, "screen_res_h");
        // One missing or zero dimension is enough to make the entry relative; the other one is
        // then ignored.
        const bool relative = width == 0.0f || height == 0.0f;
        config->referenceResolution =
            relative ? Ostrel::Vector2{screenW, screenH} : Ostrel::Vector2{width, height};
        // Relative values are fractions of the screen height on all four edges, left and right
        // included. With a 2000 x 1000 screen, edge 0.04 becomes 40 for the left edge just as for
        // the top, and the reference becomes 2000 x 1000.
        const float scale = relative ? screenH : 1.0f;
        for (const pugi::xml_node& orientation : entry.children())
        {
            const OrientationConfig read = ReadOrientation(orientation, scale);
            const std::string_view tag = orientation.name();
            if (tag == "landscape_left")
                config->landscapeLeft = read;
            else if (tag == "landscape_right")
                config->landscapeRight = read;
        }
        return config;
    }
    return nullptr;
}

float UIAdjustmentsByDevices::CalcOneEdgeParam(const OffsetSetting& setting, const EdgeConfig& config)
{
    // One negative factor among the enabled candidates turns the sign for both. Factors that are
    // switched off have no say.
    const float s =
        (setting.bCorner && setting.cornerFactor < 0.0f) || (setting.bEdge && setting.edgeFactor < 0.0f)
            ? -1.0f
            : 1.0f;
    // Both candidates are compared after multiplying by s, so those pointing the other way fall
    // below 0 and lose. Corner 40 x 1 and edge 30 x 0.5 give 40. Corner 40 x 1 and edge 30 x -0.5
    // have s = -1: the corner becomes -40 and is cut to 0, the edge becomes 15, and the result is
    // -15. With both switched off the result is 0.
    float v = setting.bCorner ? std::max(s * config.corner * setting.cornerFactor, 0.0f) : 0.0f;
    if (setting.bEdge)
        v = std::max(s * config.edge * setting.edgeFactor, v);
    return s * v;
}

int UIAdjustmentsByDevices::GetScreenOrientation()
{
    return s_simulatedOrientation != 0 ? s_simulatedOrientation
                                       : static_cast<int>(Ostrel::Screen::Orientation());
}

void UIAdjustmentsByDevices::ForceUpdateUIInner()
{
    // The orientation is stored rather than asked for in AdjustUI, so a plain resolution change
    // recalculates with the orientation last taken here.
    m_curOrientation = GetScreenOrientation();
    AdjustUI();
}

void UIAdjustmentsByDevices::Awake()
{
    // The one place where handles of destroyed elements leave the list; OnDestroy does not remove
    // its own.
    std::erase_if(Elements(), [](const Ostrel::Handle<Self>& held) { return held.Get() == nullptr; });
    Elements().emplace_back(this);
}

void UIAdjustmentsByDevices::Start()
{
    if (s_curDevice == "normal")
        return;
    GlobalEventHandler& events = GlobalEventHandler::Instance();
    // The callbacks capture a handle instead of this, so a call that arrives after the element is
    // gone finds null and does nothing. The ids are kept for OnDestroy.
    const Ostrel::Handle<Self> self(this);
    m_resolutionHandler = events.AddScreenResolutionChangeHandler(
        [self](int, int, int, int)
        {
            if (Self* element = self.Get(); element != nullptr && element->IsActiveAndEnabled())
                element->AdjustUI();
        });
    // Unlike the resolution callback, this one has to take the new orientation before adjusting,
    // because landscape left and right have separate insets.
    m_orientationHandler = events.AddScreenOrientationChangeHandler(
        [self](Ostrel::ScreenOrientation, Ostrel::ScreenOrientation)
        {
            if (Self* element = self.Get(); element != nullptr && element->IsActiveAndEnabled())
                element->ForceUpdateUIInner();
        });
}

void UIAdjustmentsByDevices::OnDestroy()
{
    // A gone screen-event component took the subscriptions with it.
    GlobalEventHandler* events = GlobalEventHandler::ExistingInstance();
    if (s_curDevice == "normal" || events == nullptr)
        return;
    events->RemoveScreenResolutionChangeHandler(m_resolutionHandler);
    events->RemoveScreenOrientationChangeHandler(m_orientationHandler);
}

void UIAdjustmentsByDevices::OnEnable()
{
    // Remembers the layout before any inset is applied. OnDisable puts it back, so enabling again
    // does not take an already adjusted layout as the starting point and add the inset twice.
    if (Ostrel::RectLayoutTransform* rect = RectTrans())
    {
        initialAnchoredPosition = rect->AnchoredPosition();
        initialOffsetMin = rect->OffsetMin();
        initialOffsetMax = rect->OffsetMax();
    }
    // Cleared before the adjustment: the snapshot is fresh and there is nothing to restore.
    bRectTransDirty = false;
    CacheCanvas();
    ForceUpdateUIInner();
}

void UIAdjustmentsByDevices::OnDisable(Ostrel::DisableReason /*reason*/)
{
    RestoreLayout();
}

Ostrel::RectLayoutTransform* UIAdjustmentsByDevices::RectTrans()
{
    // Looked up on first need and again if the handle has gone empty. An object whose transform is
    // not a RectLayoutTransform gives null, and the callers then leave the layout alone.
    if (!m_rectTrans)
        m_rectTrans = dynamic_cast<Ostrel::RectLayoutTransform*>(GetTransform());
    return m_rectTrans.Get();
}

void UIAdjustmentsByDevices::RestoreLayout()
{
    if (Ostrel::RectLayoutTransform* rect = RectTrans())
    {
        rect->SetAnchoredPosition(initialAnchoredPosition);
        rect->SetOffsetMin(initialOffsetMin);
        rect->SetOffsetMax(initialOffsetMax);
    }
    bRectTransDirty = false;
}

void UIAdjustmentsByDevices::CacheCanvas()
{
    // Emptied first, so that a search without a result does not leave the previous canvas. The
    // walk starts at the element's own object and goes up, so the nearest active and enabled
    // canvas wins.
    m_Canvas = {};
    for (Ostrel::Transform* t = GetTransform(); t != nullptr; t = t->Parent())
    {
        for (Ostrel::Canvas* canvas : t->GetSceneObject()->GetComponents<Ostrel::Canvas>())
        {
            if (canvas->IsActiveAndEnabled())
            {
                m_Canvas = canvas;
                return;
            }
        }
    }
}

UIAdjustmentsByDevices::UIOffsetParams UIAdjustmentsByDevices::GetOffsetParams() const
{
    const std::shared_ptr<const DeviceConfig> config = DeviceUIOffsetCfg();
    // Insets are applied for orientation 3 (landscape left) and 4 (landscape right). Any other
    // value gives zeros, so AdjustUI leaves the element in its initial layout.
    if (!config || (m_curOrientation != 3 && m_curOrientation != 4))
        return {};
    const OrientationConfig& orientation =
        m_curOrientation == 3 ? config->landscapeLeft : config->landscapeRight;
    return CalcParams(orientation, config->referenceResolution.x, config->referenceResolution.y);
}

UIAdjustmentsByDevices::UIOffsetParams UIAdjustmentsByDevices::CalcParams(const OrientationConfig& config,
                                                                          float refW, float refH) const
{
    if (refW == 0.0f || refH == 0.0f || !m_Canvas)
        return {};
    // Converts from reference pixels to screen pixels and then, by the canvas scale factor, to
    // canvas units. With a reference width of 2000, a screen width of 1000 and k = 0.5, w is 1000
    // / 2000 / 0.5 = 1, so a left inset of 40 moves the element by 40 units.
    const float k = m_Canvas->ScaleFactor();
    const float w = static_cast<float>(Ostrel::Screen::Width()) / refW / k;
    const float h = static_cast<float>(Ostrel::Screen::Height()) / refH / k;
    return {w * CalcOneEdgeParam(*m_leftSetting, config.left),
            w * CalcOneEdgeParam(*m_rightSetting, config.right),
            h * CalcOneEdgeParam(*m_topSetting, config.top),
            h * CalcOneEdgeParam(*m_bottomSetting, config.bottom)};
}

void UIAdjustmentsByDevices::AdjustUI()
{
    // The canvas found in OnEnable may be gone by now, or there was none yet, so the search is
    // repeated before giving up.
    if (!m_Canvas)
        CacheCanvas();
    Ostrel::RectLayoutTransform* rect = RectTrans();
    if (!m_Canvas || rect == nullptr)
        return;
    // Each adjustment starts from the initial layout; without this, repeated calls would add the
    // insets up. It comes before the check of the settings so that switching all four off also
    // undoes the last adjustment.
    if (bRectTransDirty)
        RestoreLayout();
    if (!m_leftSetting->bEnabled && !m_rightSetting->bEnabled && !m_topSetting->bEnabled &&
        !m_bottomSetting->bEnabled)
        return;
    m_UIOffsetsParams = GetOffsetParams();
    const UIOffsetParams& p = m_UIOffsetsParams;
    Ostrel::Vector2 position;
    Ostrel::Vector2 offsetMin;
    Ostrel::Vector2 offsetMax;
    // With both sides enabled the element is shrunk between its offsets; with one side it is
    // shifted whole and keeps its size. The vertical axis below follows the same scheme, without a
    // symmetric form.
    if (m_leftSetting->bEnabled && m_rightSetting->bEnabled)
    {
        if (m_bHSymmetric)
        {
            // Both sides get the stronger inset, so the element stays centred. Left 40 and right 0
            // take 40 from each side. A negative value wins over a positive one: left -20 and
            // right 10 give s = -1, max(20, -10) = 20 and m = -20, which widens both sides by 20.
            const float s = p.left < 0.0f || p.right < 0.0f ? -1.0f : 1.0f;
            const float m = s * std::max(s * p.left, s * p.right);
            offsetMin.x += m;
            offsetMax.x -= m;
        }
        else
        {
            offsetMin.x += p.left;
            offsetMax.x -= p.right;
        }
    }
    else if (m_leftSetting->bEnabled)
        position.x += p.left;
    else if (m_rightSetting->bEnabled)
        position.x -= p.right;
    if (m_topSetting->bEnabled && m_bottomSetting->bEnabled)
    {
        offsetMax.y -= p.top;
        offsetMin.y += p.bottom;
    }
    else if (m_topSetting->bEnabled)
        position.y -= p.top;
    else if (m_bottomSetting->bEnabled)
        position.y += p.bottom;
    // The offsets are read back after the position is set, so they already contain what the shift
    // did to them. Taking them earlier and writing them here could undo the shift.
    rect->SetAnchoredPosition(rect->AnchoredPosition() + position);
    rect->SetOffsetMin(rect->OffsetMin() + offsetMin);
    rect->SetOffsetMax(rect->OffsetMax() + offsetMax);
    bRectTransDirty = true;
    // Either the shared default or the element's own flag is enough; an element cannot opt out
    // while the default is on.
    if (s_defaultForceUpdateCanvases || m_forceUpdateCanvases)
        Ostrel::Canvas::ForceUpdateCanvases();
}

const HostType& UIAdjustmentsByDevices::OffsetSetting::GetHostType() const
{
    return TypeOf<OffsetSetting>();
}

const HostType& UIAdjustmentsByDevices::DeviceConfig::GetHostType() const
{
    return TypeOf<DeviceConfig>();
}

namespace
{

using Setting = std::shared_ptr<UIAdjustmentsByDevices::OffsetSetting>;

// Keeps the four settings non-null, which lets AdjustUI and CalcParams dereference them unchecked.
Setting Required(Setting setting, const char* name)
{
    if (setting == nullptr)
        throw ArgumentNullException(name);
    return setting;
}

// The scripts read the cached configuration as the shared record it is.
std::shared_ptr<UIAdjustmentsByDevices::DeviceConfig> DeviceUIOffsetCfgRecord()
{
    // The record was created non-const, so casting the const away is legal. The pointer shares
    // ownership: a script may keep the record after Simulate has replaced the cache, and a change
    // to the cached one shows in the next adjustment.
    return std::const_pointer_cast<UIAdjustmentsByDevices::DeviceConfig>(
        UIAdjustmentsByDevices::DeviceUIOffsetCfg());
}

} // namespace

// Storing a setting does not move the element. The new one, like a changed field of a shared one,
// takes effect with the next adjustment, for example through ForceUpdateUI.
void UIAdjustmentsByDevices::SetLeftSetting(Setting setting)
{
    m_leftSetting = Required(std::move(setting), "value");
}
void UIAdjustmentsByDevices::SetRightSetting(Setting setting)
{
    m_rightSetting = Required(std::move(setting), "value");
}
void UIAdjustmentsByDevices::SetTopSetting(Setting setting)
{
    m_topSetting = Required(std::move(setting), "value");
}
void UIAdjustmentsByDevices::SetBottomSetting(Setting setting)
{
    m_bottomSetting = Required(std::move(setting), "value");
}

using Self = UIAdjustmentsByDevices;

// The records are not in the registration list: scripts reach their fields
// through the reflection path.

KT_BIND_CLASS(Self::OffsetSetting, HostObject, "UIAdjustmentsByDevices+OffsetSetting", false,
              LuaBind::Ctor<Self::OffsetSetting>(),
              LuaBind::Field<&Self::OffsetSetting::bEnabled>("bEnabled"),
              LuaBind::Field<&Self::OffsetSetting::bCorner>("bCorner"),
              LuaBind::Field<&Self::OffsetSetting::bEdge>("bEdge"),
              LuaBind::Field<&Self::OffsetSetting::cornerFactor>("cornerFactor"),
              LuaBind::Field<&Self::OffsetSetting::edgeFactor>("edgeFactor"));
// The configuration records are bound without a constructor, unlike OffsetSetting, which scripts
// can create and assign to an element.
KT_BIND_CLASS(Self::EdgeConfig, HostObject, "UIAdjustmentsByDevices+EdgeConfig", false,
              LuaBind::Field<&Self::EdgeConfig::edge>("edge"),
              LuaBind::Field<&Self::EdgeConfig::corner>("corner"));
KT_BIND_CLASS(Self::OrientationConfig, HostObject, "UIAdjustmentsByDevices+OrientationConfig", false,
              LuaBind::Field<&Self::OrientationConfig::left>("left"),
              LuaBind::Field<&Self::OrientationConfig::right>("right"),
              LuaBind::Field<&Self::OrientationConfig::top>("top"),
              LuaBind::Field<&Self::OrientationConfig::bottom>("bottom"));
KT_BIND_CLASS(Self::DeviceConfig, HostObject, "UIAdjustmentsByDevices+DeviceConfig", false,
              LuaBind::Field<&Self::DeviceConfig::landscapeLeft>("landscapeLeft"),
              LuaBind::Field<&Self::DeviceConfig::landscapeRight>("landscapeRight"),
              LuaBind::Field<&Self::DeviceConfig::referenceResolution>("referenceResolution"));

// A nullptr setter makes the property read-only. DeviceUIOffsetCfg goes through the wrapper above
// because the C++ accessor returns a pointer to const.
KT_BIND_CLASS(
    UIAdjustmentsByDevices, Ostrel::Behaviour, "UIAdjustmentsByDevices", true,
    LuaBind::StaticMethod<&UIAdjustmentsByDevices::SetupDevice>("SetupDevice"),
    LuaBind::StaticMethod<&UIAdjustmentsByDevices::SetupDeviceWithConfigXML>("SetupDeviceWithConfigXML"),
    LuaBind::StaticMethod<&UIAdjustmentsByDevices::Simulate>("Simulate"),
    LuaBind::Property<&UIAdjustmentsByDevices::CurDevice, nullptr>("CurDevice"),
    LuaBind::Property<&DeviceUIOffsetCfgRecord, nullptr>("DeviceUIOffsetCfg"),
    LuaBind::Property<&UIAdjustmentsByDevices::DefaultForceUpdateCanvases,
                      &UIAdjustmentsByDevices::SetDefaultForceUpdateCanvases>("DefaultForceUpdateCanvases"),
    LuaBind::Property<&UIAdjustmentsByDevices::LeftSetting, &UIAdjustmentsByDevices::SetLeftSetting>(
        "LeftSetting"),
    LuaBind::Property<&UIAdjustmentsByDevices::RightSetting, &UIAdjustmentsByDevices::SetRightSetting>(
        "RightSetting"),
    LuaBind::Property<&UIAdjustmentsByDevices::TopSetting, &UIAdjustmentsByDevices::SetTopSetting>(
        "TopSetting"),
    LuaBind::Property<&UIAdjustmentsByDevices::BottomSetting, &UIAdjustmentsByDevices::SetBottomSetting>(
        "BottomSetting"),
    LuaBind::Property<&UIAdjustmentsByDevices::HSymmetric, &UIAdjustmentsByDevices::SetHSymmetric>(
        "HSymmetric"),
    LuaBind::Property<&UIAdjustmentsByDevices::ForceUpdateCanvases,
                      &UIAdjustmentsByDevices::SetForceUpdateCanvases>("ForceUpdateCanvases"),
    LuaBind::Method<&UIAdjustmentsByDevices::ForceUpdateUI>("ForceUpdateUI"),
    LuaBind::Method<&UIAdjustmentsByDevices::ForceUpdateUIInner>("ForceUpdateUIInner"));
