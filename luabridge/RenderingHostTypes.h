// Descriptors of the engine's rendering utilities that Lua reaches, all
// static but the shader: the built-in resources ("Ostrel.BuiltinResources":
// assets by name, the built-in textures, the unloading of unused assets),
// the static batching of a tree ("Ostrel.StaticBatching"), the shader table
// with the global shader values ("Ostrel.Shader", whose instances are the
// table's shaders, held by BoundShader) and the PNG and JPEG encoding and
// decoding of textures ("Ostrel.ImageCodec").
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/base/ImageCodec.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/Resources.h"
#include "platform/engine/StaticBatching.h"

#include <memory>
#include <string>

// A shader of the engine's table as scripts hold it. Shaders live for the
// process, so the handle object never dangles; one handle object stands for
// a shader while anything holds it, so the same shader found twice is the
// same Lua object.
class BoundShader : public HostObject
{
public:
    explicit BoundShader(const Ostrel::Shader& shader) : m_shader(&shader) {}

    // The handle object of the shader; null for none. Main thread only.
    static std::shared_ptr<BoundShader> Of(const Ostrel::Shader* shader);
    // The shader of that name in the table, null for none.
    static std::shared_ptr<BoundShader> Find(const std::string& name);

    const Ostrel::Shader& Get() const { return *m_shader; }
    std::string Name() const { return m_shader->Name(); }
    bool IsSupported() const { return m_shader->IsSupported(); }

    const HostType& GetHostType() const override;

private:
    const Ostrel::Shader* m_shader;
};

KT_HOST_TYPE(Ostrel::Resources);
KT_HOST_TYPE(Ostrel::StaticBatching);
KT_HOST_TYPE(BoundShader);
KT_HOST_TYPE(ImageCodec);
