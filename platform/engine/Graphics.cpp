// The recorded full-screen draws.
#include "platform/engine/Graphics.h"

#include "platform/engine/Assets.h"
#include "platform/engine/NameHash.h"
#include "platform/engine/RenderTexture.h"

namespace Ostrel
{

namespace
{

// The draws of the current frame are the first count records; clearing only sets count back to 0.
struct Recording
{
    // Records past count are kept for reuse, their lists' capacity with them.
    std::vector<BlitRecord> records;
    std::size_t count = 0;
};

Recording& State()
{
    // Never destroyed: draws may be recorded while statics go away.
    static auto* s_state = new Recording();
    return *s_state;
}

BlitRecord& NextRecord()
{
    Recording& state = State();
    // The list grows only when every kept record is in use. A reused record still holds its former
    // draw, so the caller must set every field.
    if (state.count == state.records.size())
        state.records.emplace_back();
    return state.records[state.count++];
}

} // namespace

float BlitRecord::Float(std::string_view name) const
{
    const int id = NameHash(name);
    for (const auto& [key, value] : floats)
    {
        if (key == id)
            return value;
    }
    // An unset value and a stored zero look alike here; HasFloat tells them apart.
    return 0.0f;
}

bool BlitRecord::HasFloat(std::string_view name) const
{
    const int id = NameHash(name);
    for (const auto& [key, value] : floats)
    {
        if (key == id)
            return true;
    }
    return false;
}

Vector4 BlitRecord::Vector(std::string_view name) const
{
    const int id = NameHash(name);
    for (const auto& [key, value] : vectors)
    {
        if (key == id)
            return value;
    }
    return Vector4::Zero();
}

Texture2D* BlitRecord::Texture(std::string_view name) const
{
    const int id = NameHash(name);
    for (const auto& [key, value] : textures)
    {
        // The snapshot holds a weak handle, so this is also null when the texture was destroyed
        // after the draw.
        if (key == id)
            return value.Get();
    }
    return nullptr;
}

void Graphics::Blit(Texture2D* source, RenderTexture* destination, Material* material, int pass)
{
    BlitRecord& record = NextRecord();
    record.source = source;
    record.destination = destination;
    // Stored apart from the handle, which would also read as null once a destination texture is
    // destroyed.
    record.toScreen = destination == nullptr;
    record.hasMaterial = material != nullptr;
    record.pass = pass;
    if (material != nullptr)
    {
        // Assigning copies the values into the record's own storage, so later changes to the
        // material do not alter it, and the capacity is reused.
        record.shader.assign(material->Shader());
        record.floats.assign(material->Floats().begin(), material->Floats().end());
        record.vectors.assign(material->Vectors().begin(), material->Vectors().end());
        record.textures.assign(material->Textures().begin(), material->Textures().end());
    }
    else
    {
        // A reused record would otherwise show the shader and values of an earlier draw.
        record.shader.clear();
        record.floats.clear();
        record.vectors.clear();
        record.textures.clear();
    }
}

void Graphics::Blit(Texture2D* source, RenderTexture* destination)
{
    Blit(source, destination, nullptr, -1);
    // Pixels are copied only between two different textures of equal size; other plain draws, such
    // as those to the screen, are just recorded.
    if (source != nullptr && destination != nullptr && source != destination &&
        source->Width() == destination->Width() && source->Height() == destination->Height())
        destination->SetPixels32(source->GetPixels32());
}

std::span<const BlitRecord> Graphics::Records()
{
    // The view holds until a later Blit grows the list or reuses its records after a clear.
    return {State().records.data(), State().count};
}

void Graphics::ClearRecords()
{
    State().count = 0;
}

} // namespace Ostrel
