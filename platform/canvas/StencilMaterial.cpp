// The shared, counted stencil variants of UI materials.
#include "platform/canvas/StencilMaterial.h"

#include "platform/engine/AssetStore.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Ostrel::UI
{

namespace
{

// One shared material with the base and settings that identify it; Add looks entries up by that
// pair, the other methods by the material.
struct Variant
{
    Handle<Material> base;
    StencilSettings settings;
    // Held, so that unloading unused assets keeps a variant in use.
    AssetRef material;
    // Calls of Add not yet matched by Remove; the entry goes when this reaches 0.
    int uses = 0;
};

// Entries whose materials are gone (an engine reset) are dropped on access.
std::vector<Variant>& Variants()
{
    static std::vector<Variant> s_variants;
    // Each call may erase entries and so shift the others, so a reference or iterator into the
    // list must not be kept across another call.
    std::erase_if(s_variants, [](const Variant& v) { return v.material.Get() == nullptr; });
    return s_variants;
}

void Record(Material& material, const StencilSettings& s)
{
    // The ids, enums and masks are stored as floats holding the same number.
    material.SetFloat("_Stencil", static_cast<float>(s.stencilId));
    material.SetFloat("_StencilOp", static_cast<float>(s.operation));
    material.SetFloat("_StencilComp", static_cast<float>(s.compareFunction));
    material.SetFloat("_StencilReadMask", static_cast<float>(s.readMask));
    material.SetFloat("_StencilWriteMask", static_cast<float>(s.writeMask));
    material.SetFloat("_ColorMask", static_cast<float>(s.colorWriteMask));
}

} // namespace

Material* StencilMaterial::Add(Material* base, const StencilSettings& settings)
{
    if (base == nullptr)
        return nullptr;
    std::vector<Variant>& variants = Variants();
    for (Variant& v : variants)
    {
        // Both the very same base object and equal values in every settings field are needed; two
        // bases that merely look alike get separate variants.
        if (v.base.Get() == base && v.settings == settings)
        {
            ++v.uses;
            return static_cast<Material*>(v.material.Get());
        }
    }
    // The name spells out the id, operation, comparison and base name; masks are left out, so
    // variants can share a name and it is no key.
    auto made = std::make_unique<Material>(
        "Stencil Id:" + std::to_string(settings.stencilId) +
            ", Op:" + std::to_string(static_cast<int>(settings.operation)) + ", Comp:" +
            std::to_string(static_cast<int>(settings.compareFunction)) + " (" + base->Name() + ")",
        base->Shader());
    // Copied once, when the variant is made; an Add that finds an existing variant only counts the
    // use.
    made->SetMainTexture(base->MainTexture());
    Record(*made, settings);
    // The asset store takes ownership, and the list keeps a reference beside the raw pointer
    // handed to callers.
    Material* material = AssetStore::Instance().Adopt(std::move(made));
    variants.push_back({Handle<Material>(base), settings, AssetRef(material), 1});
    return material;
}

void StencilMaterial::Remove(Material* variant)
{
    if (variant == nullptr)
        return;
    std::vector<Variant>& variants = Variants();
    const auto found = std::find_if(variants.begin(), variants.end(),
                                    [variant](const Variant& v) { return v.material.Get() == variant; });
    // The count drops inside the test, and only if the material was found. From 2 uses it falls to
    // 1 and the method returns; from 1 it falls to 0 and goes on to destroy the variant.
    if (found == variants.end() || --found->uses > 0)
        return;
    // The entry, with its reference, goes before the material does, so the list never holds a
    // variant that is being destroyed.
    variants.erase(found);
    DestroyImmediate(variant, true);
}

int StencilMaterial::VariantCount()
{
    return static_cast<int>(Variants().size());
}

int StencilMaterial::UseCount(const Material* variant)
{
    for (const Variant& v : Variants())
        if (v.material.Get() == variant)
            return v.uses;
    return 0;
}

bool StencilMaterial::SettingsOf(const Material* material, StencilSettings& settings)
{
    for (const Variant& v : Variants())
    {
        if (v.material.Get() == material)
        {
            // Written only on a match; otherwise the caller's settings stay as they were.
            settings = v.settings;
            return true;
        }
    }
    return false;
}

} // namespace Ostrel::UI
