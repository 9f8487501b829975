// Every Lua function of a started game called with bad objects: each
// function of every registered class table and userdata metatable and of
// the "GameUtil" table, found at run time, gets nil, a destroyed object and
// objects of wrong classes in each object position, next to plausible
// values in the other positions. The only acceptable outcomes are a normal
// return and a Lua error. Each class (and each small group of "GameUtil"
// functions) is swept in a forked child, so a crash names the call that
// made it and what the calls change stays in the child.
#include "host/EntryPointFixture.h"
#include "luabridge/ByteArray.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/SceneObject.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/ForkedChild.h"

#include <sys/mman.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Functions that are not called, and why.
const std::set<std::string_view> kSkipped = {
    // Collection handlers: called by the collector only; a call on a live
    // handle forgets it while Lua still holds it.
    "__gc",
    // Blocks the main thread for the given seconds.
    "Sleep",
    // Crashes the process on purpose (the crash reporter's test).
    "TestVantix",
};

// What the child writes before each call, so the parent can name the call
// that ended it. Shared between parent and child (mapped before the fork).
struct SweepProgress
{
    char call[512];
    int calls;
    bool done;
};

// Lua expressions that make an object of a class that only hand-written
// functions give (the others come from constructors, components and the
// members that return them).
const std::map<std::string_view, const char*> kMakers = {
    {"Core.Type", "package.loaded['LuaReflection.ReflectionUtils'].ReflectionGetType('Ostrel.SceneObject')"},
    {"Core.Array", "local R = package.loaded['LuaReflection.ReflectionUtils']\n"
                   "return R.NewArray(R.ReflectionGetType('Core.Int32'), 2)"},
    {"LuaReflection.LuaMethodInfo",
     "package.loaded['LuaReflection.ReflectionUtils'].GetMethodInfo('Ostrel.SceneObject', 'SetActive')"},
    {"LuaReflection.LuaValueInfo",
     "package.loaded['LuaReflection.ReflectionUtils'].GetValueInfo('Ostrel.SceneObject', 'name')"},
    {"LuaReflection.LuaConstructorInfo", "package.loaded['LuaReflection.ReflectionUtils'].GetConstructorInfo("
                                         "'Ostrel.SceneObject', 'Core.String')"},
    {"Core.BinaryReader", "package.loaded['Core.BinaryReader'].CreateFromLuaString('12345678')"},
    {"Ostrel.WebRequest", "package.loaded['Ostrel.WebRequest'].WebRequest('http://127.0.0.1:9/')"},
    {"Ostrel.SimpleWebRequest",
     "package.loaded['Ostrel.SimpleWebRequest'].SimpleWebRequest('http://127.0.0.1:9/')"},
};

// A value put at one position of a call.
enum class Value
{
    Nil,
    NumericText, // "1": passes the string, number and integer checks
    Function,
    Table,
    True,
    LiveSceneObject,
    LiveByteArray,
    DestroyedObject,
    Instance,       // a live object of the swept class, when one could be made
    PoolObject,     // the live object m_poolIndex of the pool (one per class)
    FromParam,      // a plausible value of the declared parameter
    FunctionIfLast, // a function at the last position, else NumericText
};

const char* Describe(Value v)
{
    switch (v)
    {
    case Value::Nil:
        return "nil";
    case Value::NumericText:
        return "'1'";
    case Value::Function:
        return "function";
    case Value::Table:
        return "{}";
    case Value::True:
        return "true";
    case Value::LiveSceneObject:
        return "scene object";
    case Value::LiveByteArray:
        return "ByteArray";
    case Value::DestroyedObject:
        return "destroyed object";
    case Value::Instance:
        return "instance";
    case Value::PoolObject:
        return "pool object";
    case Value::FromParam:
        return "by signature";
    case Value::FunctionIfLast:
        return "'1'.., function";
    }
    return "?";
}

// The bad objects put in an object position.
constexpr Value kProbes[] = {Value::Nil, Value::DestroyedObject, Value::LiveSceneObject,
                             Value::LiveByteArray};

// The values of the other positions of a hand-written function: one kind
// everywhere, or texts with a callback last.
constexpr Value kFillers[] = {Value::Nil, Value::NumericText, Value::Function, Value::LiveSceneObject,
                              Value::FunctionIfLast};

// One function to sweep.
struct Target
{
    std::string name;
    // A registry reference of the function (a closure keeps its upvalues).
    int function = LUA_NOREF;
    // The described member, when the function is one (null for GameUtil).
    const HostMember* member = nullptr;
};

class BadArgumentSweep : public EntryPointFixture
{
protected:
    void SetUp() override
    {
        EntryPointFixture::SetUp();
        StartGame(kQuietGame);
        L = wLua::L->L();
        void* shared =
            mmap(nullptr, sizeof(SweepProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        m_progress = static_cast<SweepProgress*>(shared);
    }

    void TearDown() override
    {
        if (m_progress != nullptr)
            munmap(m_progress, sizeof(SweepProgress));
        EntryPointFixture::TearDown();
    }

    // The functions of the table on top, by name; the table stays.
    std::vector<Target> FunctionsOfTable(const std::string& owner, const HostType* type)
    {
        std::vector<Target> targets;
        LuaDLL::lua_pushnil(L);
        while (LuaDLL::lua_next(L, -2))
        {
            if (LuaDLL::lua_type(L, -2) == LUA_TSTRING && LuaDLL::lua_iscfunction(L, -1))
            {
                const std::string name = *LuaDLL::lua_tostring(L, -2);
                Target target{owner + "." + name};
                if (type != nullptr)
                    for (const HostMember& member : type->Members())
                        if (member.function == LuaDLL::lua_tocfunction(L, -1) && member.name.Text() == name)
                            target.member = &member;
                LuaDLL::lua_pushvalue(L, -1);
                target.function = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
                if (kSkipped.contains(name))
                    ++m_skipped;
                else
                    targets.push_back(target);
            }
            LuaDLL::lua_pop(L, 1);
        }
        return targets;
    }

    // The class table's and the userdata metatable's functions of a type.
    std::vector<Target> ClassFunctions(const HostType& type)
    {
        std::vector<Target> targets;
        const std::string owner(type.FullName());
        for (bool metatable : {false, true})
        {
            if (metatable)
                LuaStatic::GetUserdataMetatable(L, type);
            else
                LuaStatic::GetClassTable(L, type);
            if (LuaDLL::lua_istable(L, -1))
            {
                std::vector<Target> found = FunctionsOfTable(owner, &type);
                targets.insert(targets.end(), found.begin(), found.end());
            }
            LuaDLL::lua_pop(L, 1);
        }
        return targets;
    }

    std::vector<Target> GameUtilFunctions()
    {
        LuaDLL::lua_getglobal(L, "GameUtil");
        std::vector<Target> targets =
            LuaDLL::lua_istable(L, -1) ? FunctionsOfTable("GameUtil", nullptr) : std::vector<Target>{};
        LuaDLL::lua_pop(L, 1);
        return targets;
    }

    // Fresh live and destroyed objects as the globals the values use.
    void MakeObjects(const HostType* type)
    {
        ASSERT_EQ(Run("sweep_go = SceneObject.SceneObject('sweep live')\n"
                      "sweep_dead = SceneObject.SceneObject('sweep dead')\n"
                      "package.loaded['Ostrel.Object'].DestroyImmediate(sweep_dead)\n"
                      "sweep_fn = function() end"),
                  "ok");
        LuaStatic::AddSceneObject2Lua(L, std::make_shared<ByteArray>(LuaDLL::Bytes{'1'}));
        LuaDLL::lua_setglobal(L, "sweep_bytes");
        LuaDLL::lua_pushnil(L);
        LuaDLL::lua_setglobal(L, "sweep_instance");
        if (type != nullptr)
            MakeInstance(*type);
    }

    // sweep_instance: a live object of the type, when one can be made:
    // directly, or as the result of a member of another class that gives
    // one (a getter of a scene object, a static factory).
    void MakeInstance(const HostType& type)
    {
        if (PushBasicInstance(type))
        {
            LuaDLL::lua_setglobal(L, "sweep_instance");
            return;
        }
        if (const auto maker = kMakers.find(type.FullName()); maker != kMakers.end())
        {
            const std::string chunk = maker->second;
            Run("sweep_instance = (function() " +
                (chunk.find("return") == std::string::npos ? "return " + chunk : chunk) + " end)()");
            return;
        }
        for (const HostType* owner : Lua_Register::RegistrationList())
            for (const HostMember& member : owner->Members())
            {
                if (!member.registered || member.signature == nullptr || member.expanded ||
                    member.signature->result.type == nullptr ||
                    !member.signature->result.type->IsSubtypeOf(type))
                    continue;
                const int top = LuaDLL::lua_gettop(L);
                const bool instance = !member.isStatic && member.kind != HostMemberKind::Constructor;
                LuaDLL::lua_pushcfunction(L, member.function);
                if (instance && !PushBasicInstance(*owner))
                {
                    LuaDLL::lua_settop(L, top);
                    continue;
                }
                const int nargs =
                    (instance ? 1 : 0) + PushParams(member, instance ? 1 : 0, -1, Value::FromParam);
                const bool made = LuaDLL::lua_pcall(L, nargs, 1, 0) == LUA_OK &&
                                  LuaDLL::lua_isuserdata(L, -1) && InstanceIs(type);
                if (made)
                    LuaDLL::lua_setglobal(L, "sweep_instance");
                LuaDLL::lua_settop(L, top);
                if (made)
                    return;
            }
    }

    // Pushes a live object of the type made without other members: a scene
    // object, a component (of the type or of a component class derived from
    // it) on a scene object of its own, a byte array, or what a constructor
    // of the type gives. False, pushing nothing, when none can be made.
    bool PushBasicInstance(const HostType& type)
    {
        if (type.IsSubtypeOf(TypeOf<Ostrel::SceneObject>()))
        {
            LuaDLL::lua_getglobal(L, "sweep_go");
            return true;
        }
        if (type.IsSubtypeOf(TypeOf<ByteArray>()))
        {
            LuaDLL::lua_getglobal(L, "sweep_bytes");
            return true;
        }
        for (const HostType* candidate : Lua_Register::RegistrationList())
        {
            const Ostrel::ComponentType* component = candidate->GetComponentType();
            if (component == nullptr || !candidate->IsSubtypeOf(type))
                continue;
            Ostrel::SceneObject* holder = Ostrel::SceneObject::Create("sweep holder");
            Ostrel::Component* made = holder->AddComponent(*component);
            if (made == nullptr)
                made = holder->GetComponent(*component);
            if (made != nullptr)
            {
                LuaStatic::AddSceneObject2Lua(L, ObjectRef(made));
                return true;
            }
        }
        for (const HostMember& member : type.Members())
        {
            if (member.kind != HostMemberKind::Constructor || !member.registered ||
                member.signature == nullptr)
                continue;
            const int top = LuaDLL::lua_gettop(L);
            LuaDLL::lua_pushcfunction(L, member.function);
            const int nargs = PushParams(member, 0, -1, Value::FromParam);
            if (LuaDLL::lua_pcall(L, nargs, 1, 0) == LUA_OK && LuaDLL::lua_isuserdata(L, -1))
                return true;
            LuaDLL::lua_settop(L, top);
        }
        return false;
    }

    // Pushes a plausible value of a declared parameter.
    void PushParam(const HostParam& param)
    {
        switch (param.kind)
        {
        case HostValueKind::Bool:
            LuaDLL::lua_pushboolean(L, true);
            break;
        case HostValueKind::String:
        case HostValueKind::Any:
            LuaDLL::lua_pushstring(L, "1");
            break;
        case HostValueKind::Vector2:
        case HostValueKind::Vector3:
        case HostValueKind::Vector4:
            Eval("_Vector3Ctor_(1, 1, 1)");
            break;
        case HostValueKind::Rect:
            Eval("_RectCtor_(0, 0, 1, 1)");
            break;
        case HostValueKind::Color:
            Eval("_ColorCtor_(1, 1, 1, 1)");
            break;
        case HostValueKind::Object:
        case HostValueKind::Value:
        case HostValueKind::Quaternion:
            // The instance or a pool object of the declared type, else nil.
            LuaDLL::lua_getglobal(L, "sweep_instance");
            if (param.type != nullptr && InstanceIs(*param.type))
                break;
            LuaDLL::lua_pop(L, 1);
            PushPoolObjectOf(param.type);
            break;
        case HostValueKind::List:
        case HostValueKind::Map:
            LuaDLL::lua_newtable(L);
            break;
        default:
            LuaDLL::lua_pushinteger(L, 1);
            break;
        }
    }

    // Pushes the first pool object of the type, or nil.
    void PushPoolObjectOf(const HostType* type)
    {
        LuaDLL::lua_getglobal(L, "sweep_pool");
        const auto count = static_cast<std::int64_t>(LuaDLL::lua_rawlen(L, -1));
        for (std::int64_t i = 1; i <= count && type != nullptr; ++i)
        {
            LuaDLL::lua_rawgeti(L, -1, i);
            if (InstanceIs(*type))
            {
                LuaDLL::lua_remove(L, -2);
                return;
            }
            LuaDLL::lua_pop(L, 1);
        }
        LuaDLL::lua_pop(L, 1);
        LuaDLL::lua_pushnil(L);
    }

    // sweep_pool: one live object of each class that one can be made of.
    void BuildPool()
    {
        MakeObjects(nullptr);
        LuaDLL::lua_newtable(L);
        LuaDLL::lua_setglobal(L, "sweep_pool");
        m_pool.clear();
        for (const HostType* type : Lua_Register::RegistrationList())
        {
            MakeInstance(*type);
            LuaDLL::lua_getglobal(L, "sweep_pool");
            LuaDLL::lua_getglobal(L, "sweep_instance");
            if (!LuaDLL::lua_isnil(L, -1))
            {
                m_pool.push_back(type);
                LuaDLL::lua_rawseti(L, -2, static_cast<std::int64_t>(m_pool.size()));
                LuaDLL::lua_pop(L, 1);
            }
            else
                LuaDLL::lua_pop(L, 2);
        }
        LuaDLL::lua_pushnil(L);
        LuaDLL::lua_setglobal(L, "sweep_instance");
    }

    bool InstanceIs(const HostType& type)
    {
        ObjectRef object;
        if (!LuaDLL::lua_isuserdata(L, -1) || !LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, -1), object))
            return false;
        const HostType* own = object.DynamicType(TypeOf<HostObject>());
        return own != nullptr && own->IsSubtypeOf(type);
    }

    // Pushes the arguments of a call: position probe (1-based; none when
    // -1) gets probeValue, the others filler; the member's declared
    // parameters from position first + 1 on. Returns their number.
    int PushParams(const HostMember& member, int first, int probe, Value filler,
                   Value probeValue = Value::Nil)
    {
        const std::span<const HostParam> params = member.signature->params;
        int n = first;
        for (const HostParam& param : params)
        {
            if (param.mode == HostParamMode::Out)
                continue;
            ++n;
            if (n == probe)
                PushValue(probeValue, false);
            else if (filler == Value::FromParam)
                PushParam(param);
            else
                PushValue(filler, false);
        }
        return n - first;
    }

    void PushValue(Value v, bool last)
    {
        switch (v)
        {
        case Value::Nil:
            LuaDLL::lua_pushnil(L);
            break;
        case Value::NumericText:
            LuaDLL::lua_pushstring(L, "1");
            break;
        case Value::Function:
            LuaDLL::lua_getglobal(L, "sweep_fn");
            break;
        case Value::Table:
            LuaDLL::lua_newtable(L);
            break;
        case Value::True:
            LuaDLL::lua_pushboolean(L, true);
            break;
        case Value::LiveSceneObject:
            LuaDLL::lua_getglobal(L, "sweep_go");
            break;
        case Value::LiveByteArray:
            LuaDLL::lua_getglobal(L, "sweep_bytes");
            break;
        case Value::DestroyedObject:
            LuaDLL::lua_getglobal(L, "sweep_dead");
            break;
        case Value::Instance:
            LuaDLL::lua_getglobal(L, "sweep_instance");
            break;
        case Value::PoolObject:
            LuaDLL::lua_getglobal(L, "sweep_pool");
            LuaDLL::lua_rawgeti(L, -1, m_poolIndex + 1);
            LuaDLL::lua_remove(L, -2);
            break;
        case Value::FunctionIfLast:
            PushValue(last ? Value::Function : Value::NumericText, false);
            break;
        case Value::FromParam:
            LuaDLL::lua_pushstring(L, "1");
            break;
        }
    }

    // One protected call; its outcome does not matter, only that it returns.
    void Call(const Target& target, const std::vector<Value>& values, int probe)
    {
        std::string what = target.name + "(";
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            if (i > 0)
                what += ", ";
            if (static_cast<int>(i) + 1 == probe)
                what += '*';
            what += Describe(values[i]);
            if (values[i] == Value::PoolObject)
            {
                what += ' ';
                what += m_pool[static_cast<std::size_t>(m_poolIndex)]->FullName();
            }
        }
        what += ")";
        std::strncpy(m_progress->call, what.c_str(), sizeof m_progress->call - 1);
        ++m_progress->calls;
        const int top = LuaDLL::lua_gettop(L);
        LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, target.function);
        for (std::size_t i = 0; i < values.size(); ++i)
            PushValue(values[i], i + 1 == values.size());
        LuaDLL::lua_pcall(L, static_cast<int>(values.size()), LUA_MULTRET, 0);
        LuaDLL::lua_settop(L, top);
    }

    // A described member: no arguments, one nil, and a table, a text and a
    // boolean; then its self (when an instance member) and its declared
    // object parameters are the object positions, with nil and plausible
    // values of the declared parameters as fillers.
    void SweepMember(const Target& target, bool haveInstance)
    {
        Call(target, {}, 0);
        Call(target, {Value::Nil}, 0);
        Call(target, {Value::Table, Value::NumericText, Value::True}, 0);
        const HostMember& member = *target.member;
        const bool instance = !member.isStatic && member.kind != HostMemberKind::Constructor;
        const int first = instance ? 1 : 0;
        std::vector<int> objectPositions;
        if (instance)
            objectPositions.push_back(1);
        int n = first;
        for (const HostParam& param : member.signature->params)
        {
            if (param.mode == HostParamMode::Out)
                continue;
            ++n;
            if (param.kind == HostValueKind::Object || param.kind == HostValueKind::Value ||
                param.kind == HostValueKind::Any || param.kind == HostValueKind::Quaternion)
                objectPositions.push_back(n);
        }
        for (const int probe : objectPositions)
            for (const Value probeValue : kProbes)
                for (const Value filler : {Value::Nil, Value::FromParam})
                {
                    std::vector<Value> values;
                    for (int position = 1; position <= n; ++position)
                    {
                        if (position == probe)
                            values.push_back(probeValue);
                        else if (position == 1 && instance)
                            values.push_back(haveInstance ? Value::Instance : Value::LiveSceneObject);
                        else
                            values.push_back(filler);
                    }
                    CallWithParams(target, values, probe, filler);
                }
    }

    // As Call, with declared values pushed as PushParam gives them.
    void CallWithParams(const Target& target, const std::vector<Value>& values, int probe, Value filler)
    {
        if (filler != Value::FromParam)
        {
            Call(target, values, probe);
            return;
        }
        const HostMember& member = *target.member;
        std::string what = target.name + " by signature, *" + std::to_string(probe) + " " +
                           Describe(values[static_cast<std::size_t>(probe - 1)]);
        std::strncpy(m_progress->call, what.c_str(), sizeof m_progress->call - 1);
        ++m_progress->calls;
        const int top = LuaDLL::lua_gettop(L);
        LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, target.function);
        const bool instance = !member.isStatic && member.kind != HostMemberKind::Constructor;
        if (instance)
            PushValue(values[0], false);
        const int nargs = (instance ? 1 : 0) + PushParams(member, instance ? 1 : 0, probe, Value::FromParam,
                                                          values[static_cast<std::size_t>(probe - 1)]);
        LuaDLL::lua_pcall(L, nargs, LUA_MULTRET, 0);
        LuaDLL::lua_settop(L, top);
    }

    // A hand-written function: positions 1 to 5 are each an object
    // position in turn (the instance at 1 where the others are probed).
    void SweepFunction(const Target& target, bool haveInstance)
    {
        constexpr int kPositions = 5;
        for (int probe = 1; probe <= kPositions; ++probe)
            for (const Value probeValue : kProbes)
                for (const Value filler : kFillers)
                    for (const bool withInstance : {false, true})
                    {
                        if (withInstance && (!haveInstance || probe == 1))
                            continue;
                        std::vector<Value> values(kPositions, filler);
                        if (withInstance)
                            values[0] = Value::Instance;
                        values[static_cast<std::size_t>(probe - 1)] = probeValue;
                        Call(target, values, probe);
                    }
        // A live object of each class first, and a destroyed one after it.
        for (m_poolIndex = 0; m_poolIndex < static_cast<int>(m_pool.size()); ++m_poolIndex)
            for (int probe = 2; probe <= 3; ++probe)
                for (const Value filler : {Value::NumericText, Value::FunctionIfLast})
                {
                    std::vector<Value> values(kPositions, filler);
                    values[0] = Value::PoolObject;
                    values[static_cast<std::size_t>(probe - 1)] = Value::DestroyedObject;
                    Call(target, values, probe);
                }
    }

    void Sweep(const std::vector<Target>& targets, const HostType* type)
    {
        BuildPool();
        for (const Target& target : targets)
        {
            MakeObjects(type);
            LuaDLL::lua_getglobal(L, "sweep_instance");
            const bool haveInstance = !LuaDLL::lua_isnil(L, -1);
            LuaDLL::lua_pop(L, 1);
            // The expanded forms take their vectors as plain numbers, so
            // their positions are not those of the declared parameters.
            if (target.member != nullptr && target.member->signature != nullptr && !target.member->expanded)
                SweepMember(target, haveInstance);
            else
                SweepFunction(target, haveInstance);
        }
    }

    // Sweeps the targets in a child; a child that does not finish fails
    // the test with the call it was in.
    void SweepInChild(const std::string& group, const std::vector<Target>& targets, const HostType* type)
    {
        *m_progress = SweepProgress{};
        // Relative paths of the calls land in a folder of the child's own.
        const std::filesystem::path work = m_root / ("sweep-" + std::to_string(++m_children));
        std::filesystem::create_directories(work);
        const ChildResult result = RunInChild(
            [&]
            {
                try
                {
                    std::filesystem::current_path(work);
                    Sweep(targets, type);
                    m_progress->done = true;
                }
                catch (const std::exception& e)
                {
                    std::cout << "the sweep failed: " << e.what() << "\n";
                }
            },
            std::chrono::seconds(300));
        // The children share the file system with the test.
        EXPECT_TRUE(std::filesystem::is_directory(m_root / "Lua")) << group << " removed the game folder";
        m_calls += m_progress->calls;
        if (!m_progress->done || !result.exited || result.exitCode != 0)
            ADD_FAILURE() << group << ": the process ended in " << m_progress->call
                          << (result.timedOut ? " (timed out)" : "") << " signal " << result.signal
                          << " exit code " << result.exitCode << "\n"
                          << result.output.substr(result.output.size() > 4000 ? result.output.size() - 4000
                                                                              : 0);
    }

    std::string Run(const std::string& chunk)
    {
        const int top = LuaDLL::lua_gettop(L);
        std::string result = "ok";
        if (LuaDLL::luaL_dostring(L, chunk) != LUA_OK)
            result = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_settop(L, top);
        return result;
    }

    // Pushes the one result of expression (nil when it fails).
    void Eval(const std::string& expression)
    {
        const int top = LuaDLL::lua_gettop(L);
        if (LuaDLL::luaL_dostring(L, "return " + expression) != LUA_OK)
        {
            LuaDLL::lua_settop(L, top);
            LuaDLL::lua_pushnil(L);
        }
        else
            LuaDLL::lua_settop(L, top + 1);
    }

    lua_State* L = nullptr;
    SweepProgress* m_progress = nullptr;
    long m_calls = 0;
    std::size_t m_skipped = 0;
    int m_children = 0;
    // The class of each pool object, in pool order.
    std::vector<const HostType*> m_pool;
    int m_poolIndex = 0;
};

// The sweep in parts, each a test of its own so that the parts run side by
// side: part k takes every kParts-th class from the k-th on, and every
// kParts-th group of "GameUtil" functions.
constexpr int kParts = 8;

class BadArgumentSweepPart : public BadArgumentSweep, public ::testing::WithParamInterface<int>
{
};

TEST_P(BadArgumentSweepPart, EveryFunctionSurvivesNilDestroyedAndWrongObjects)
{
#if defined(__SANITIZE_THREAD__)
    // Nothing here runs on two threads; under ThreadSanitizer the sweep
    // takes minutes, and the threads a call starts count as leaked when its
    // child ends. The other sanitizers run it.
    GTEST_SKIP() << "the sweep runs in the plain and the AddressSanitizer builds";
#endif
    const int part = GetParam();
    std::size_t classes = 0;
    std::size_t classesInPart = 0;
    int index = 0;
    for (const HostType* type : Lua_Register::RegistrationList())
    {
        if (index++ % kParts != part)
            continue;
        ++classesInPart;
        const std::vector<Target> targets = ClassFunctions(*type);
        if (targets.empty())
            continue;
        ++classes;
        SweepInChild(std::string(type->FullName()), targets, type);
    }
    const std::vector<Target> gameUtil = GameUtilFunctions();
    constexpr std::size_t kGroup = 16;
    std::size_t gameUtilInPart = 0;
    for (std::size_t i = part * kGroup; i < gameUtil.size(); i += kParts * kGroup)
    {
        const std::size_t end = std::min(i + kGroup, gameUtil.size());
        gameUtilInPart += end - i;
        SweepInChild("GameUtil",
                     std::vector<Target>(gameUtil.begin() + static_cast<std::ptrdiff_t>(i),
                                         gameUtil.begin() + static_cast<std::ptrdiff_t>(end)),
                     nullptr);
    }
    // Every class of the part has functions to sweep, and every "GameUtil"
    // function but the skipped ones is found.
    EXPECT_EQ(classes, classesInPart);
    m_skipped = 0;
    EXPECT_EQ(GameUtilFunctions().size() + m_skipped, GameLuaInterface::Lua_funcs().size());
    std::cout << "part " << part << " swept " << classes << " of " << Lua_Register::RegistrationList().size()
              << " classes and " << gameUtilInPart << " of " << gameUtil.size() << " GameUtil functions in "
              << m_calls << " calls\n";
}

INSTANTIATE_TEST_SUITE_P(Parts, BadArgumentSweepPart, ::testing::Range(0, kParts));

} // namespace

namespace
{

// The calls that ended the process before: each now fails with the
// argument-null error of its position, with the traceback.
TEST_F(BadArgumentSweep, ADestroyedObjectGivesTheArgumentNullError)
{
    ASSERT_EQ(Run("go = SceneObject.SceneObject('gone')\n"
                  "package.loaded['Ostrel.Object'].DestroyImmediate(go)\n"
                  "writer = GameUtil.RecordProtocolBegin('record.dat')\n"
                  "R = package.loaded['LuaReflection.ReflectionUtils']\n"
                  "info = R.GetMethodInfo('Ostrel.SceneObject', 'SetActive')"),
              "ok");
    const struct
    {
        const char* call;
        const char* type;
        int position;
    } cases[] = {
        {"GameUtil.requestHttpPost(go, 'id', print)", "Ostrel.WebRequest", 1},
        {"GameUtil.IsInstanceOfType(go, go)", "Core.Type", 2},
        {"GameUtil.GetProtocolData(go)", "VEXO.CommonData", 1},
        {"GameUtil.GetProtoRecvTime(go)", "VEXO.CommonData", 1},
        {"GameUtil.GetProtoStream(go)", "VEXO.CommonData", 1},
        {"GameUtil.RecordProtocol(go, go)", "Core.BinaryWriter", 1},
        {"GameUtil.RecordProtocol(writer, go)", "VEXO.CommonData", 2},
        {"GameUtil.RecordProtocolData(writer, 1, go)", "ByteArray", 3},
        {"package.loaded['Ostrel.WebRequest'].Dispose2(go)", "Ostrel.WebRequest", 1},
        {"package.loaded['Ostrel.WebRequest'].SetPostData(go, 'body')", "Ostrel.WebRequest", 1},
        {"R.MakeArrayType(go)", "Core.Type", 1},
        {"info:IsMatch(go)", "Core.Type", 2},
        {"package.loaded['LuaHost.LuaEvent'].AddListener(go, print)", "LuaHost.LuaEvent", 1},
        {"package.loaded['LuaHost.LuaEvent'].RemoveListener(go, 1)", "LuaHost.LuaEvent", 1},
    };
    for (const auto& c : cases)
    {
        const std::string error = Run(std::string("return ") + c.call);
        const std::string expected = std::string("ArgumentNullException: ") + c.type +
                                     ": the object is null or destroyed (Parameter '#" +
                                     std::to_string(c.position) + "')\nstack traceback:";
        EXPECT_EQ(error.substr(0, expected.size()), expected) << c.call << " -> " << error;
    }
}

} // namespace
