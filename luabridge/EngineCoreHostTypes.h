// Descriptors of the engine's core classes that scripts reach through their
// statics or as components: the enable-able component base, the rectangle
// utilities, scenes, application, screen and resolution, time, quality
// settings, system information, the settings store, the cursor, text
// assets, the kept renderers and scene effects, sorting, shader variant
// sets, 3D text, the rigid body and the 2D colliders, the animator
// controller, the audio listener, timelines and the in-memory download
// buffer of a web request.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/Application.h"
#include "platform/engine/DeviceSettings.h"
#include "platform/engine/EnableableComponent.h"
#include "platform/engine/PhysicsBodies.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneRenderers.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ShaderVariantSet.h"
#include "platform/engine/Time.h"
#include "platform/engine/Timeline.h"
#include "platform/engine/WebRequest.h"

#include <memory>
#include <string>

// The response buffer of a web request, as the request's downloadHandler:
// it shares the request.
class BoundDownloadBuffer : public HostObject
{
public:
    explicit BoundDownloadBuffer(std::shared_ptr<Ostrel::WebRequest> request) : m_request(std::move(request))
    {
    }

    bool IsDone() const { return m_request->IsDone(); }
    // The body received so far ("" until the request is done).
    std::string Text() const { return m_request->IsDone() ? m_request->ResponseBytes() : std::string(); }
    int Length() const { return static_cast<int>(Text().size()); }

    const HostType& GetHostType() const override;

private:
    std::shared_ptr<Ostrel::WebRequest> m_request;
};

KT_HOST_TYPE(Ostrel::EnableableComponent);
KT_HOST_TYPE(Ostrel::RectLayoutUtility);
KT_HOST_TYPE(Ostrel::Scenes);
KT_HOST_TYPE(Ostrel::Application);
KT_HOST_TYPE(Ostrel::Screen);
KT_HOST_TYPE(Ostrel::Resolution);
KT_HOST_TYPE(Ostrel::Time);
KT_HOST_TYPE(Ostrel::QualitySettings);
KT_HOST_TYPE(Ostrel::SystemInfo);
KT_HOST_TYPE(Ostrel::SettingsStore);
KT_HOST_TYPE(Ostrel::Cursor);
KT_HOST_TYPE(Ostrel::GenericAsset);
KT_HOST_TYPE(Ostrel::FlareLayer);
KT_HOST_TYPE(Ostrel::LensFlare);
KT_HOST_TYPE(Ostrel::SpriteRenderer);
KT_HOST_TYPE(Ostrel::LineRenderer);
KT_HOST_TYPE(Ostrel::ParticleRenderer);
KT_HOST_TYPE(Ostrel::Projector);
KT_HOST_TYPE(Ostrel::SortingLayer);
KT_HOST_TYPE(Ostrel::SortingGroup);
KT_HOST_TYPE(Ostrel::ShaderVariantSet);
KT_HOST_TYPE(Ostrel::TextMesh);
KT_HOST_TYPE(Ostrel::RigidBody);
KT_HOST_TYPE(Ostrel::Collider2D);
KT_HOST_TYPE(Ostrel::BoxCollider2D);
KT_HOST_TYPE(Ostrel::AnimatorController);
KT_HOST_TYPE(Ostrel::AudioListener);
KT_HOST_TYPE(Ostrel::TimelinePlayer);
KT_HOST_TYPE(Ostrel::TimelineAsset);
KT_HOST_TYPE(Ostrel::TimelineTrack);
KT_HOST_TYPE(BoundDownloadBuffer);
