// FxMultiParts: a data-only component listing further effects that scripts
// hang onto named hang points of a model (HangToInfo: the effect path and
// the hang point's name). Template setting "hangToInfos": records
// "PATH|POINT" joined by ",".
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/TemplateComponents.h"

#include <memory>
#include <string>
#include <vector>

class FxMultiParts : public Ostrel::Behaviour
{
public:
    class HangToInfo : public HostObject
    {
    public:
        HangToInfo() = default;
        HangToInfo(std::string gfxPath, std::string hangPoint)
            : m_GfxPath(std::move(gfxPath)), hangPointName(std::move(hangPoint))
        {
        }

        const std::string& GfxPath() const { return m_GfxPath; }
        void SetGfxPath(const std::string& path) { m_GfxPath = path; }
        const HostType& GetHostType() const override;

        std::string m_GfxPath;
        std::string hangPointName;
    };

    FxMultiParts() = default;

    std::vector<std::shared_ptr<HangToInfo>> hangToInfos;

    static void Configure(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties);
};

KT_HOST_TYPE(FxMultiParts);
KT_HOST_TYPE(FxMultiParts::HangToInfo);
