// UIAdjustmentsByDevices: moves or shrinks one UI element by the insets of
// the current device's screen edges and corners, read from
// "Configs/device_uioffset_cfg.xml" (or from a text a script handed over):
// a root whose children are device entries (attribute name, reference size
// screen_res_w and screen_res_h; without a size the entry is relative:
// the reference becomes the screen size given with SetupDevice and every
// value is multiplied by that height), each with the orientation entries
// "landscape_left" and "landscape_right" (other tags are read and dropped),
// each with the edges "left", "right", "top" and "bottom" and their
// attributes edge and corner (missing: 0). The first entry of the device
// counts; a later tag of the same name overwrites an earlier. Device
// "normal" adjusts nothing. A value that is not a number fails the read
// (std::runtime_error to the caller of the adjustment) and nothing is
// cached. Main thread only.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/canvas/Canvas.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Vector2.h"
#include "ui/GlobalEventHandler.h"

#include <memory>
#include <string>

class UIAdjustmentsByDevices : public Ostrel::Behaviour
{
public:
    // How an element reacts to the inset of one screen edge: a record the
    // element shares with the scripts that read it.
    struct OffsetSetting : HostObject
    {
        const HostType& GetHostType() const override;

        bool bEnabled = false;
        bool bCorner = false;
        bool bEdge = false;
        float cornerFactor = 1.0f;
        float edgeFactor = 1.0f;
    };
    struct EdgeConfig
    {
        float edge = 0.0f;
        float corner = 0.0f;
    };
    struct OrientationConfig
    {
        EdgeConfig left;
        EdgeConfig right;
        EdgeConfig top;
        EdgeConfig bottom;
    };
    // Shared with the scripts that read it.
    struct DeviceConfig : HostObject
    {
        const HostType& GetHostType() const override;

        OrientationConfig landscapeLeft;
        OrientationConfig landscapeRight;
        Ostrel::Vector2 referenceResolution;
    };
    struct UIOffsetParams
    {
        float left = 0.0f;
        float right = 0.0f;
        float top = 0.0f;
        float bottom = 0.0f;
    };

    static constexpr const char* m_configFilePath = "Configs/device_uioffset_cfg.xml";

    UIAdjustmentsByDevices() = default;

    // For scripts. Neither setup drops a configuration already cached.
    static void SetupDevice(const std::string& device, int screenW, int screenH);
    static void SetupDeviceWithConfigXML(const std::string& device, const std::string& deviceConfigXml);
    // Sets the device and the simulated orientation, parses the
    // configuration again (the result, also none, replaces the cache) and
    // adjusts every element on an active object again.
    static void Simulate(const std::string& device, int orientation);
    static const std::string& CurDevice() { return s_curDevice; }
    // Parses and caches on demand (not for "normal"); null without an entry.
    static std::shared_ptr<const DeviceConfig> DeviceUIOffsetCfg();
    static bool DefaultForceUpdateCanvases() { return s_defaultForceUpdateCanvases; }
    static void SetDefaultForceUpdateCanvases(bool value) { s_defaultForceUpdateCanvases = value; }

    // The entry of device in a configuration text, with the screen size of
    // the relative form; null for an empty device name or no entry.
    static std::shared_ptr<const DeviceConfig>
    ParseDeviceConfig(const std::string& xml, const std::string& device, float screenW, float screenH);
    // The larger of the enabled candidates, never below 0 in the sign's
    // direction.
    static float CalcOneEdgeParam(const OffsetSetting& setting, const EdgeConfig& config);

    // Never null: a null setting is refused (ArgumentNullException).
    const std::shared_ptr<OffsetSetting>& LeftSetting() const { return m_leftSetting; }
    const std::shared_ptr<OffsetSetting>& RightSetting() const { return m_rightSetting; }
    const std::shared_ptr<OffsetSetting>& TopSetting() const { return m_topSetting; }
    const std::shared_ptr<OffsetSetting>& BottomSetting() const { return m_bottomSetting; }
    void SetLeftSetting(std::shared_ptr<OffsetSetting> setting);
    void SetRightSetting(std::shared_ptr<OffsetSetting> setting);
    void SetTopSetting(std::shared_ptr<OffsetSetting> setting);
    void SetBottomSetting(std::shared_ptr<OffsetSetting> setting);
    bool HSymmetric() const { return m_bHSymmetric; }
    void SetHSymmetric(bool value) { m_bHSymmetric = value; }
    bool ForceUpdateCanvases() const { return m_forceUpdateCanvases; }
    void SetForceUpdateCanvases(bool value) { m_forceUpdateCanvases = value; }
    const UIOffsetParams& OffsetParams() const { return m_UIOffsetsParams; }

    // Take the current orientation and adjust.
    void ForceUpdateUI() { ForceUpdateUIInner(); }
    void ForceUpdateUIInner();

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;
    void OnDestroy() override;

private:
    static std::shared_ptr<const DeviceConfig> GetDeviceConfig();
    static int GetScreenOrientation();

    void AdjustUI();
    void CacheCanvas();
    Ostrel::RectLayoutTransform* RectTrans();
    void RestoreLayout();
    UIOffsetParams GetOffsetParams() const;
    UIOffsetParams CalcParams(const OrientationConfig& config, float refW, float refH) const;

    std::shared_ptr<OffsetSetting> m_leftSetting = std::make_shared<OffsetSetting>();
    std::shared_ptr<OffsetSetting> m_rightSetting = std::make_shared<OffsetSetting>();
    std::shared_ptr<OffsetSetting> m_topSetting = std::make_shared<OffsetSetting>();
    std::shared_ptr<OffsetSetting> m_bottomSetting = std::make_shared<OffsetSetting>();
    bool m_bHSymmetric = false;
    bool m_forceUpdateCanvases = false;

    Ostrel::Handle<Ostrel::Canvas> m_Canvas;
    Ostrel::Handle<Ostrel::RectLayoutTransform> m_rectTrans;
    Ostrel::Vector2 initialAnchoredPosition;
    Ostrel::Vector2 initialOffsetMin;
    Ostrel::Vector2 initialOffsetMax;
    bool bRectTransDirty = false;
    int m_curOrientation = 0;
    UIOffsetParams m_UIOffsetsParams;
    GlobalEventHandler::HandlerId m_resolutionHandler = 0;
    GlobalEventHandler::HandlerId m_orientationHandler = 0;

    static inline bool s_defaultForceUpdateCanvases = true;
    static inline std::string s_curDevice = "normal";
    static inline std::string s_deviceConfigXML;
    static inline std::shared_ptr<const DeviceConfig> s_deviceUIOffsetCfg;
    static inline int s_simulatedOrientation = 0;
    static inline float s_screenW = 0.0f;
    static inline float s_screenH = 0.0f;
};

KT_HOST_TYPE(UIAdjustmentsByDevices);
KT_HOST_TYPE(UIAdjustmentsByDevices::OffsetSetting);
KT_HOST_TYPE(UIAdjustmentsByDevices::EdgeConfig);
KT_HOST_TYPE(UIAdjustmentsByDevices::OrientationConfig);
KT_HOST_TYPE(UIAdjustmentsByDevices::DeviceConfig);
