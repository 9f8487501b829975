// Graphics: full-screen draws between textures. The stand-in draws nothing:
// each Blit is recorded (source, destination, the material's shader and a
// snapshot of its values at the call, the pass) for tests and the bench to
// read back, and a plain Blit without a material copies the source's pixels
// into a destination of the same size. The records run from the start of the
// frame's render step (ClearRecords) and are kept in place, so that once
// warm a frame of blits allocates nothing. Main thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/Vector4.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel
{

class Material;
class RenderTexture;
class Texture2D;

// One recorded draw. A null destination is the screen; the material's
// values are as they were at the call.
struct BlitRecord
{
    Handle<Texture2D> source;
    Handle<RenderTexture> destination;
    bool toScreen = false;
    bool hasMaterial = false;
    std::string shader;
    // -1: every pass of the shader.
    int pass = -1;
    std::vector<std::pair<int, float>> floats;
    std::vector<std::pair<int, Vector4>> vectors;
    std::vector<std::pair<int, Handle<Texture2D>>> textures;

    // The snapshot's values by property name; zero or null when not set.
    float Float(std::string_view name) const;
    Vector4 Vector(std::string_view name) const;
    Texture2D* Texture(std::string_view name) const;
    bool HasFloat(std::string_view name) const;
};

class Graphics
{
public:
    // Draws the source into the destination (null: the screen) with the
    // material's pass (-1: all passes). A null source is drawn as nothing
    // but still recorded.
    static void Blit(Texture2D* source, RenderTexture* destination, Material* material, int pass = -1);
    // The plain copy, no material.
    static void Blit(Texture2D* source, RenderTexture* destination);

    // The draws since the last ClearRecords, in call order.
    static std::span<const BlitRecord> Records();
    static void ClearRecords();

private:
    friend class Engine;
    static void Reset() { ClearRecords(); }
};

} // namespace Ostrel
