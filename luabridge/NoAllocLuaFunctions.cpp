// Pooled-array setters of meshes, renderers and skinned renderers.
#include "luabridge/NoAllocLuaFunctions.h"

#include "luabridge/EffectHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "util/ArrayPool.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace
{

using namespace Ostrel;

// A pooled array of an exact length, back in its pool when this goes, also
// when the call fails.
template <class T> class PooledArray
{
public:
    explicit PooledArray(std::size_t length) : m_array(ArrayPool<T>::Get(length)) {}
    ~PooledArray() { ArrayPool<T>::Release(std::move(m_array)); }
    PooledArray(const PooledArray&) = delete;
    PooledArray& operator=(const PooledArray&) = delete;

    std::vector<T>& Items() { return m_array; }

private:
    std::vector<T> m_array;
};

// The element count of position 2: its raw length, 0 for nil. Anything else
// is the argument error for a table (a raw read of it is undefined).
std::size_t TableLength(lua_State* L)
{
    const int type = LuaDLL::lua_type(L, 2);
    if (type == LUA_TNIL)
        return 0;
    if (type != LUA_TTABLE)
        throw LuaArgError(2, "table", LuaArgError::Kind::ExpectedType);
    return static_cast<std::size_t>(LuaDLL::lua_rawlen(L, 2));
}

// Reads the table at position 2 into a pooled array, element k through
// Read(L, index of the element on the stack top), and hands it to Assign.
template <class T, class ReadElement, class AssignList>
void AssignFromTable(lua_State* L, const ReadElement& read, const AssignList& assign)
{
    PooledArray<T> pooled(TableLength(L));
    std::vector<T>& items = pooled.Items();
    for (std::size_t k = 0; k < items.size(); ++k)
    {
        LuaDLL::lua_rawgeti(L, 2, static_cast<std::int64_t>(k + 1));
        items[k] = read(L, LuaDLL::lua_gettop(L));
        LuaDLL::lua_pop(L, 1);
    }
    assign(std::span<const T>(items));
}

// The two setters that also take a whole host array at position 2.
template <class Target, class Element, class Array, void (Target::*Assign)(std::span<const Handle<Element>>),
          void (Target::*AssignArray)(Array)>
int AssignObjects(lua_State* L)
{
    Target& target = LuaStatic::CheckRequiredObj<Target>(L, 1);
    if (LuaDLL::lua_type(L, 2) == LUA_TUSERDATA)
    {
        (target.*AssignArray)(LuaStatic::CheckObj<Array>(L, 2));
        return 0;
    }
    AssignFromTable<Handle<Element>>(
        L,
        [](lua_State* state, int index)
        { return Handle<Element>(LuaStatic::CheckObj<Element>(state, index)); },
        [&target](std::span<const Handle<Element>> items) { (target.*Assign)(items); });
    return 0;
}

} // namespace

int NoAllocLuaFunctions::SetVerticesNoAlloc(lua_State* L)
{
    Mesh& mesh = LuaStatic::CheckRequiredObj<Mesh>(L, 1);
    AssignFromTable<Vector3>(
        L, [](lua_State* state, int index) { return LuaStatic::ReadVector3FromLua(state, index); },
        [&mesh](std::span<const Vector3> items) { mesh.SetVertices(items); });
    return 0;
}

int NoAllocLuaFunctions::SetUVsNoAlloc(lua_State* L)
{
    Mesh& mesh = LuaStatic::CheckRequiredObj<Mesh>(L, 1);
    AssignFromTable<Vector2>(
        L,
        [](lua_State* state, int index)
        {
            const Vector3 uv = LuaStatic::ReadVector2FromLua(state, index);
            return Vector2(uv.x, uv.y);
        },
        [&mesh](std::span<const Vector2> items) { mesh.SetUv(items); });
    return 0;
}

int NoAllocLuaFunctions::SetTrianglesNoAlloc(lua_State* L)
{
    Mesh& mesh = LuaStatic::CheckRequiredObj<Mesh>(L, 1);
    // Unchecked: anything but an integral number reads as 0.
    AssignFromTable<int>(
        L, [](lua_State* state, int index) { return static_cast<int>(LuaDLL::lua_tointeger(state, index)); },
        [&mesh](std::span<const int> items) { mesh.SetTriangles(items); });
    return 0;
}

int NoAllocLuaFunctions::SetColorsNoAlloc(lua_State* L)
{
    Mesh& mesh = LuaStatic::CheckRequiredObj<Mesh>(L, 1);
    AssignFromTable<Color>(
        L,
        [](lua_State* state, int index)
        {
            const Vector4 v = LuaStatic::ReadVector4FromLua(state, index);
            return Color(v.x, v.y, v.z, v.w);
        },
        [&mesh](std::span<const Color> items) { mesh.SetColors(items); });
    return 0;
}

int NoAllocLuaFunctions::SetSharedMaterialsNoAlloc(lua_State* L)
{
    return AssignObjects<Renderer, Material, MaterialArray, &Renderer::SetSharedMaterials,
                         &Renderer::SetSharedMaterials>(L);
}

int NoAllocLuaFunctions::SetBonesNoAlloc(lua_State* L)
{
    return AssignObjects<SkinnedMeshRenderer, Transform, TransformArray, &SkinnedMeshRenderer::SetBones,
                         &SkinnedMeshRenderer::SetBones>(L);
}
