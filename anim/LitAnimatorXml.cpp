// Reading the animator's machines from their XML setting.
#include "anim/LitAnimatorXml.h"

#include "platform/engine/Assets.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

namespace
{

// Turns an XML text into LitAnimatorData and refuses unknown attributes, elements and values on
// the way. Read parses the document, checks the root and hands the parts to Reader, whose methods
// go down the tree from layer to state, then to transitions with their conditions and to blend
// trees. Each level checks the allowed names of its node first and then reads the values through
// the small attribute helpers, while ReadList does the same for lists. Refuse throws, so a caller
// gets either the complete data or an exception, not a half-filled result.
[[noreturn]] void Refuse(const std::string& what)
{
    throw std::invalid_argument("animator machine: " + what);
}

// Refuses any attribute of node not in the list.
void CheckAttributes(const pugi::xml_node& node, std::initializer_list<const char*> known)
{
    // Names are compared with their case, and an empty list lets no attribute through, which is
    // how the list elements are checked.
    for (const pugi::xml_attribute& a : node.attributes())
    {
        bool found = false;
        for (const char* k : known)
            found = found || std::strcmp(a.name(), k) == 0;
        if (!found)
            Refuse(std::string("unknown attribute ") + a.name() + " of " + node.name());
    }
}

// Looks only at the direct children; deeper levels are checked by the method that reads them.
// Blank text between elements passes, so indented XML is accepted.
void CheckChildren(const pugi::xml_node& node, std::initializer_list<const char*> known)
{
    for (const pugi::xml_node& child : node.children())
    {
        if (child.type() != pugi::node_element)
        {
            // strspn counts the leading blanks, so it equals the full length only when the text is
            // all blanks: two spaces and an x give 2 against 3 and are refused.
            if (child.type() == pugi::node_pcdata &&
                std::strspn(child.value(), " \t\r\n") != std::strlen(child.value()))
                Refuse(std::string("text inside ") + node.name());
            continue;
        }
        bool found = false;
        for (const char* k : known)
            found = found || std::strcmp(child.name(), k) == 0;
        if (!found)
            Refuse(std::string("unknown element ") + child.name() + " in " + node.name());
    }
}

// The whole text has to be used up: "1.5" reads, while "1.5f" stops at the f and " 1" fails at the
// space. from_chars ignores the locale, so the decimal sign is a point everywhere. It also accepts
// "inf" and "nan", which is why isfinite is tested as well.
float ToFloat(std::string_view text, const char* what)
{
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        Refuse(std::string("not a number for ") + what + ": " + std::string(text));
    return value;
}

// As strict as ToFloat: "1.0" stops at the point and is refused, and "3000000000" is refused
// because it does not fit 32 bits.
std::int32_t ToInt(std::string_view text, const char* what)
{
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        Refuse(std::string("not an integer for ") + what + ": " + std::string(text));
    return value;
}

// The fallback stands in only for a missing attribute. One that is present but empty goes to
// ToFloat and is refused.
float FloatAttr(const pugi::xml_node& node, const char* name, float fallback = 0.0f)
{
    const pugi::xml_attribute a = node.attribute(name);
    return a ? ToFloat(a.value(), name) : fallback;
}

std::int32_t IntAttr(const pugi::xml_node& node, const char* name, std::int32_t fallback = 0)
{
    const pugi::xml_attribute a = node.attribute(name);
    return a ? ToInt(a.value(), name) : fallback;
}

// A missing attribute counts as false, but an empty one or "True" with a capital is refused.
bool BoolAttr(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return false;
    const std::string_view v = a.value();
    if (v == "true" || v == "1")
        return true;
    if (v == "false" || v == "0")
        return false;
    // Refuse does not return, so this path needs no return value.
    Refuse(std::string("not a boolean for ") + name + ": " + std::string(v));
}

// Tries the enumerator names first and the numbers second. The list passed in is the full set of
// accepted values, so a new enumerator has to be added at the call before XML can use it.
template <class E>
E EnumAttr(const pugi::xml_node& node, const char* name,
           std::initializer_list<std::pair<const char*, E>> values, E fallback)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return fallback;
    const std::string_view v = a.value();
    for (const auto& [text, value] : values)
    {
        if (v == text)
            return value;
    }
    // A number counts only if it belongs to a listed enumerator, so the result is one of the
    // listed values and not a cast of an arbitrary number.
    std::int32_t number = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
    if (ec == std::errc() && end == v.data() + v.size() && !v.empty())
    {
        for (const auto& [text, value] : values)
        {
            if (static_cast<std::int32_t>(value) == number)
                return value;
        }
    }
    Refuse(std::string("unknown value of ") + name + ": " + std::string(v));
}

// Empty text gives no parts, yet an empty place between commas is kept: "a,,b" gives three parts
// and "1," gives two. The parts are views into the given text and are valid only as long as it is.
std::vector<std::string_view> Split(std::string_view text)
{
    std::vector<std::string_view> parts;
    if (text.empty())
        return parts;
    for (;;)
    {
        const std::size_t comma = text.find(',');
        // When no comma is left, comma is npos and substr takes the whole rest as the last part.
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return parts;
        text.remove_prefix(comma + 1);
    }
}

// A missing or empty attribute gives an empty list. Blanks are not trimmed, so "0,1" reads but "0,
// 1" is refused.
std::vector<float> FloatList(const pugi::xml_node& node, const char* name)
{
    std::vector<float> values;
    for (std::string_view part : Split(node.attribute(name).value()))
        values.push_back(ToFloat(part, name));
    return values;
}

std::vector<std::int32_t> IntList(const pugi::xml_node& node, const char* name)
{
    std::vector<std::int32_t> values;
    for (std::string_view part : Split(node.attribute(name).value()))
        values.push_back(ToInt(part, name));
    return values;
}

// Copies each part into a string, because the views die with the XML document. Unlike the number
// lists, an empty part is kept as an empty name.
std::vector<std::string> NameList(const pugi::xml_node& node, const char* name)
{
    std::vector<std::string> values;
    for (std::string_view part : Split(node.attribute(name).value()))
        values.emplace_back(part);
    return values;
}

// The elements of a list: each an element named item, or <null/>.
template <class T, class ReadOne>
std::vector<std::shared_ptr<T>> ReadList(const pugi::xml_node& list, const char* item, const ReadOne& readOne)
{
    std::vector<std::shared_ptr<T>> result;
    // A missing list element tests false and means an empty list, so callers can pass node.child
    // without a check.
    if (!list)
        return result;
    CheckAttributes(list, {});
    CheckChildren(list, {item, "null"});
    for (const pugi::xml_node& child : list.children())
    {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), "null") == 0)
        {
            CheckAttributes(child, {});
            CheckChildren(child, {});
            // The null entry keeps its place, because other data points into these lists by
            // position: defaultState indexes the states, and parentTreeIDs and clipParentID index
            // the tree nodes.
            result.push_back(nullptr);
        }
        else
            result.push_back(readOne(child));
    }
    return result;
}

// Holds the caller's resolver by reference, so a Reader must not outlive it; Read creates one on
// its own stack for a single pass.
class Reader
{
public:
    explicit Reader(const LitAnimatorXml::ClipResolver& resolveClip) : m_resolveClip(resolveClip) {}

    // No clip attribute, or an empty one, means no clip and gives null. A name that is given has
    // to resolve: if the resolver returns null, or no resolver was set, the clip is refused.
    Ostrel::AnimationClip* Clip(const pugi::xml_node& node) const
    {
        const pugi::xml_attribute a = node.attribute("clip");
        if (!a || a.value()[0] == '\0')
            return nullptr;
        Ostrel::AnimationClip* clip = m_resolveClip ? m_resolveClip(a.value()) : nullptr;
        if (clip == nullptr)
            Refuse(std::string("missing clip ") + a.value());
        return clip;
    }

    // Attributes that are left out give a Float parameter with an empty name and false or zero
    // defaults.
    std::shared_ptr<LitAnimatorParameter> Parameter(const pugi::xml_node& node) const
    {
        CheckAttributes(node, {"type", "name", "defaultBool", "defaultFloat", "defaultInt"});
        CheckChildren(node, {});
        auto p = std::make_shared<LitAnimatorParameter>();
        p->type = EnumAttr<LitAnimatorParameterType>(node, "type",
                                                     {{"Float", LitAnimatorParameterType::Float},
                                                      {"Int", LitAnimatorParameterType::Int},
                                                      {"Bool", LitAnimatorParameterType::Bool},
                                                      {"Trigger", LitAnimatorParameterType::Trigger}},
                                                     LitAnimatorParameterType::Float);
        p->name = node.attribute("name").value();
        p->defaultBool = BoolAttr(node, "defaultBool");
        p->defaultFloat = FloatAttr(node, "defaultFloat");
        p->defaultInt = IntAttr(node, "defaultInt");
        return p;
    }

    // A condition without a mode is an If with threshold 0. The parameter is kept by name, not as
    // a link to the parameter record.
    std::shared_ptr<LitAnimatorCondition> Condition(const pugi::xml_node& node) const
    {
        CheckAttributes(node, {"mode", "threshold", "parameter"});
        CheckChildren(node, {});
        auto c = std::make_shared<LitAnimatorCondition>();
        c->mode = EnumAttr<LitAnimatorConditionMode>(node, "mode",
                                                     {{"If", LitAnimatorConditionMode::If},
                                                      {"IfNot", LitAnimatorConditionMode::IfNot},
                                                      {"Greater", LitAnimatorConditionMode::Greater},
                                                      {"Less", LitAnimatorConditionMode::Less},
                                                      {"Equals", LitAnimatorConditionMode::Equals},
                                                      {"NotEqual", LitAnimatorConditionMode::NotEqual}},
                                                     LitAnimatorConditionMode::If);
        c->threshold = FloatAttr(node, "threshold");
        c->parameter = node.attribute("parameter").value();
        return c;
    }

    // Flags that are left out are false, numbers are 0 and the interruption source is None. So a
    // transition without destinationStateID gets destination 0.
    std::shared_ptr<LitAnimatorStateTransition> Transition(const pugi::xml_node& node) const
    {
        CheckAttributes(node, {"destinationStateID", "isExit", "canTransitionToSelf", "hasExitTime",
                               "exitTime", "hasFixedDuration", "duration", "offset", "interruptionSource"});
        CheckChildren(node, {"conditions"});
        auto t = std::make_shared<LitAnimatorStateTransition>();
        t->conditions =
            ReadList<LitAnimatorCondition>(node.child("conditions"), "LitAnimatorCondition",
                                           [this](const pugi::xml_node& n) { return Condition(n); });
        t->destinationStateID = IntAttr(node, "destinationStateID");
        t->isExit = BoolAttr(node, "isExit");
        t->canTransitionToSelf = BoolAttr(node, "canTransitionToSelf");
        t->hasExitTime = BoolAttr(node, "hasExitTime");
        t->exitTime = FloatAttr(node, "exitTime");
        t->hasFixedDuration = BoolAttr(node, "hasFixedDuration");
        t->duration = FloatAttr(node, "duration");
        t->offset = FloatAttr(node, "offset");
        using Source = LitAnimatorTransitionInterruptionSource;
        t->interruptionSource = EnumAttr<Source>(node, "interruptionSource",
                                                 {{"None", Source::None},
                                                  {"Source", Source::Source},
                                                  {"Destination", Source::Destination},
                                                  {"SourceThenDestination", Source::SourceThenDestination},
                                                  {"DestinationThenSource", Source::DestinationThenSource}},
                                                 Source::None);
        return t;
    }

    // Shared by the transitions of a state and the any-state transitions of a machine, so both
    // accept the same form.
    std::vector<std::shared_ptr<LitAnimatorStateTransition>> Transitions(const pugi::xml_node& list) const
    {
        return ReadList<LitAnimatorStateTransition>(
            list, "LitAnimatorStateTransition", [this](const pugi::xml_node& n) { return Transition(n); });
    }

    // Reads one node without its children, which LitBlendTreeSerialization links later from its
    // index lists. Simple1D is the only type accepted here, and it is also the only one
    // ChildTree::CalculateWeights can work with.
    std::shared_ptr<ChildTree> Node(const pugi::xml_node& node) const
    {
        CheckAttributes(node, {"type", "blendParameter", "blendParameterY", "thresholds"});
        CheckChildren(node, {});
        auto tree = std::make_shared<ChildTree>();
        tree->type = EnumAttr<BlendTreeType>(node, "type", {{"Simple1D", BlendTreeType::Simple1D}},
                                             BlendTreeType::Simple1D);
        tree->blendParameter = node.attribute("blendParameter").value();
        tree->blendParameterY = node.attribute("blendParameterY").value();
        tree->thresholds = FloatList(node, "thresholds");
        return tree;
    }

    // The tree stays flat: entry i of parentTreeIDs and treeLocalIDs belongs to node i, and the
    // clip lists pair up in the same way. With "-1,0" and "0,1", node 0 is the root and node 1
    // hangs under it in slot 1. The lengths are compared later, in AssembleTrees.
    std::shared_ptr<LitBlendTreeSerialization> Tree(const pugi::xml_node& node) const
    {
        CheckAttributes(node,
                        {"parentTreeIDs", "treeLocalIDs", "clipParentID", "clipLocalIDs", "parametersNames"});
        CheckChildren(node, {"childTrees", "childClips"});
        auto tree = std::make_shared<LitBlendTreeSerialization>();
        tree->childTrees = ReadList<ChildTree>(node.child("childTrees"), "ChildTree",
                                               [this](const pugi::xml_node& n) { return Node(n); });
        tree->childClips = ReadList<ChildClip>(node.child("childClips"), "ChildClip",
                                               [this](const pugi::xml_node& n)
                                               {
                                                   CheckAttributes(n, {"clip"});
                                                   CheckChildren(n, {});
                                                   auto c = std::make_shared<ChildClip>();
                                                   c->clip = Clip(n);
                                                   return c;
                                               });
        tree->parentTreeIDs = IntList(node, "parentTreeIDs");
        tree->treeLocalIDs = IntList(node, "treeLocalIDs");
        tree->clipParentID = IntList(node, "clipParentID");
        tree->clipLocalIDs = IntList(node, "clipLocalIDs");
        tree->parametersNames = NameList(node, "parametersNames");
        return tree;
    }

    // Both the clip and the blend trees are optional here; a state without them gets a null clip
    // and an empty list.
    std::shared_ptr<LitAnimatorState> State(const pugi::xml_node& node) const
    {
        CheckAttributes(node, {"name", "clip"});
        CheckChildren(node, {"transitions", "m_tree"});
        auto state = std::make_shared<LitAnimatorState>();
        state->name = node.attribute("name").value();
        state->clip = Clip(node);
        state->m_tree =
            ReadList<LitBlendTreeSerialization>(node.child("m_tree"), "LitBlendTreeSerialization",
                                                [this](const pugi::xml_node& n) { return Tree(n); });
        state->transitions = Transitions(node.child("transitions"));
        return state;
    }

    std::shared_ptr<LitAnimatorLayer> Layer(const pugi::xml_node& node) const
    {
        CheckAttributes(node, {"name"});
        CheckChildren(node, {"stateMachine"});
        auto layer = std::make_shared<LitAnimatorLayer>();
        layer->name = node.attribute("name").value();
        const pugi::xml_node machineNode = node.child("stateMachine");
        // Without a stateMachine element the layer keeps the machine it was created with. The code
        // below fills that same object and relies on it being there.
        if (!machineNode)
            return layer;
        CheckAttributes(machineNode, {"defaultState"});
        CheckChildren(machineNode, {"states", "anyStateTransitions"});
        LitAnimatorMachine& machine = *layer->stateMachine;
        machine.states = ReadList<LitAnimatorState>(machineNode.child("states"), "LitAnimatorState",
                                                    [this](const pugi::xml_node& n) { return State(n); });
        machine.anyStateTransitions = Transitions(machineNode.child("anyStateTransitions"));
        // Has to come after the states are read, since their count is the upper limit. With three
        // states -1 to 2 are accepted, and a missing attribute means -1, no default.
        const std::int32_t defaultState = IntAttr(machineNode, "defaultState", -1);
        if (defaultState < -1 || defaultState >= static_cast<std::int32_t>(machine.states.size()))
            Refuse("default state " + std::to_string(defaultState) + " is not a state");
        // Shares the state object in the list rather than copying it. If that entry is a null
        // element, the default state is null too.
        if (defaultState >= 0)
            machine.defaultState = machine.states[static_cast<std::size_t>(defaultState)];
        return layer;
    }

private:
    const LitAnimatorXml::ClipResolver& m_resolveClip;
};

} // namespace

// The resolver is called during this call only and is not kept in the result. Names and paths are
// copied into strings, so the data stays valid after the document and the given text are gone.
LitAnimatorData LitAnimatorXml::Read(std::string_view xml, const ClipResolver& resolveClip)
{
    pugi::xml_document document;
    // The length is passed along, so the view does not need to end in a null character.
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed)
        Refuse(std::string("XML does not read: ") + parsed.description());
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "LitAnimator") != 0)
        Refuse(std::string("the root element is ") + root.name() + ", not LitAnimator");
    CheckAttributes(root, {"sourceAnimatorPath", "sourceAvatorPath"});
    CheckChildren(root, {"parameters", "layers"});
    const Reader reader(resolveClip);
    LitAnimatorData data;
    data.sourceAnimatorPath = root.attribute("sourceAnimatorPath").value();
    data.sourceAvatorPath = root.attribute("sourceAvatorPath").value();
    data.parameters =
        ReadList<LitAnimatorParameter>(root.child("parameters"), "LitAnimatorParameter",
                                       [&reader](const pugi::xml_node& n) { return reader.Parameter(n); });
    data.layers = ReadList<LitAnimatorLayer>(root.child("layers"), "LitAnimatorLayer",
                                             [&reader](const pugi::xml_node& n) { return reader.Layer(n); });
    return data;
}
