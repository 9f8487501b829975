// The engine's key-name table and its lookup.
#include "platform/engine/KeyNames.h"

#include <unordered_map>

namespace Ostrel
{

namespace
{

// Pairs key codes with the names scripts use, and answers lookups from name to code. The array is
// the single source: All exposes it as it stands, and Find searches a hash map built from it on
// first use, so a new key needs only a new row here. Rows run in ascending code order with gaps,
// so a code cannot serve as an index. The casts are needed because KeyCode names only a few of
// these values; its fixed int underlying type makes the others valid too.
constexpr KeyName kKeyNames[] = {
    {static_cast<KeyCode>(8), "backspace"},
    {static_cast<KeyCode>(9), "tab"},
    {static_cast<KeyCode>(13), "return"},
    {static_cast<KeyCode>(19), "pause"},
    {static_cast<KeyCode>(27), "escape"},
    {static_cast<KeyCode>(32), "space"},
    {static_cast<KeyCode>(39), "'"},
    {static_cast<KeyCode>(44), ","},
    {static_cast<KeyCode>(45), "-"},
    {static_cast<KeyCode>(46), "."},
    {static_cast<KeyCode>(47), "/"},
    {static_cast<KeyCode>(48), "0"},
    {static_cast<KeyCode>(49), "1"},
    {static_cast<KeyCode>(50), "2"},
    {static_cast<KeyCode>(51), "3"},
    {static_cast<KeyCode>(52), "4"},
    {static_cast<KeyCode>(53), "5"},
    {static_cast<KeyCode>(54), "6"},
    {static_cast<KeyCode>(55), "7"},
    {static_cast<KeyCode>(56), "8"},
    {static_cast<KeyCode>(57), "9"},
    {static_cast<KeyCode>(59), ";"},
    {static_cast<KeyCode>(61), "="},
    {static_cast<KeyCode>(91), "["},
    {static_cast<KeyCode>(92), "\\"},
    {static_cast<KeyCode>(93), "]"},
    {static_cast<KeyCode>(96), "`"},
    {static_cast<KeyCode>(97), "a"},
    {static_cast<KeyCode>(98), "b"},
    {static_cast<KeyCode>(99), "c"},
    {static_cast<KeyCode>(100), "d"},
    {static_cast<KeyCode>(101), "e"},
    {static_cast<KeyCode>(102), "f"},
    {static_cast<KeyCode>(103), "g"},
    {static_cast<KeyCode>(104), "h"},
    {static_cast<KeyCode>(105), "i"},
    {static_cast<KeyCode>(106), "j"},
    {static_cast<KeyCode>(107), "k"},
    {static_cast<KeyCode>(108), "l"},
    {static_cast<KeyCode>(109), "m"},
    {static_cast<KeyCode>(110), "n"},
    {static_cast<KeyCode>(111), "o"},
    {static_cast<KeyCode>(112), "p"},
    {static_cast<KeyCode>(113), "q"},
    {static_cast<KeyCode>(114), "r"},
    {static_cast<KeyCode>(115), "s"},
    {static_cast<KeyCode>(116), "t"},
    {static_cast<KeyCode>(117), "u"},
    {static_cast<KeyCode>(118), "v"},
    {static_cast<KeyCode>(119), "w"},
    {static_cast<KeyCode>(120), "x"},
    {static_cast<KeyCode>(121), "y"},
    {static_cast<KeyCode>(122), "z"},
    {static_cast<KeyCode>(127), "delete"},
    {static_cast<KeyCode>(256), "[0]"},
    {static_cast<KeyCode>(257), "[1]"},
    {static_cast<KeyCode>(258), "[2]"},
    {static_cast<KeyCode>(259), "[3]"},
    {static_cast<KeyCode>(260), "[4]"},
    {static_cast<KeyCode>(261), "[5]"},
    {static_cast<KeyCode>(262), "[6]"},
    {static_cast<KeyCode>(263), "[7]"},
    {static_cast<KeyCode>(264), "[8]"},
    {static_cast<KeyCode>(265), "[9]"},
    {static_cast<KeyCode>(266), "[.]"},
    {static_cast<KeyCode>(267), "[/]"},
    {static_cast<KeyCode>(268), "[*]"},
    {static_cast<KeyCode>(269), "[-]"},
    {static_cast<KeyCode>(270), "[+]"},
    {static_cast<KeyCode>(271), "enter"},
    {static_cast<KeyCode>(273), "up"},
    {static_cast<KeyCode>(274), "down"},
    {static_cast<KeyCode>(275), "right"},
    {static_cast<KeyCode>(276), "left"},
    {static_cast<KeyCode>(277), "insert"},
    {static_cast<KeyCode>(278), "home"},
    {static_cast<KeyCode>(279), "end"},
    {static_cast<KeyCode>(280), "page up"},
    {static_cast<KeyCode>(281), "page down"},
    {static_cast<KeyCode>(282), "f1"},
    {static_cast<KeyCode>(283), "f2"},
    {static_cast<KeyCode>(284), "f3"},
    {static_cast<KeyCode>(285), "f4"},
    {static_cast<KeyCode>(286), "f5"},
    {static_cast<KeyCode>(287), "f6"},
    {static_cast<KeyCode>(288), "f7"},
    {static_cast<KeyCode>(289), "f8"},
    {static_cast<KeyCode>(290), "f9"},
    {static_cast<KeyCode>(291), "f10"},
    {static_cast<KeyCode>(292), "f11"},
    {static_cast<KeyCode>(293), "f12"},
    {static_cast<KeyCode>(294), "f13"},
    {static_cast<KeyCode>(295), "f14"},
    {static_cast<KeyCode>(296), "f15"},
    {static_cast<KeyCode>(300), "numlock"},
    {static_cast<KeyCode>(301), "caps lock"},
    {static_cast<KeyCode>(302), "scroll lock"},
    {static_cast<KeyCode>(303), "right shift"},
    {static_cast<KeyCode>(304), "left shift"},
    {static_cast<KeyCode>(305), "right ctrl"},
    {static_cast<KeyCode>(306), "left ctrl"},
    {static_cast<KeyCode>(307), "right alt"},
    {static_cast<KeyCode>(308), "left alt"},
    {static_cast<KeyCode>(323), "mouse 0"},
    {static_cast<KeyCode>(324), "mouse 1"},
    {static_cast<KeyCode>(325), "mouse 2"},
    {static_cast<KeyCode>(326), "mouse 3"},
    {static_cast<KeyCode>(327), "mouse 4"},
    {static_cast<KeyCode>(328), "mouse 5"},
    {static_cast<KeyCode>(329), "mouse 6"},
};

} // namespace

// Gives a view of the table without copying it, in row order.
std::span<const KeyName> KeyNames::All()
{
    // The array has static storage, so the span stays valid for the whole run and callers may keep
    // it.
    return kKeyNames;
}

// Matches the whole name with case counted: "a" yields 97, "A" is not found. Similar keys have
// distinct names, so "0" is 48 and "[0]" is 256, while "return" is 13 and "enter" is 271.
bool KeyNames::Find(std::string_view name, KeyCode& code)
{
    // Filled once by the lambda, on the first call, and const afterwards; later lookups cost one
    // hash search instead of a walk through the table. The keys are views, which is sound because
    // the names they refer to live as long as the program.
    static const std::unordered_map<std::string_view, KeyCode> s_byName = []
    {
        std::unordered_map<std::string_view, KeyCode> byName;
        for (const KeyName& key : kKeyNames)
        {
            // emplace keeps an existing entry, so if two rows ever shared a name the earlier one
            // would win without any error.
            byName.emplace(key.name, key.code);
        }
        return byName;
    }();
    const auto found = s_byName.find(name);
    // code is written on a miss as well, so a caller's previous value does not survive a failed
    // lookup. No row uses code 0, which means None here always stands for a name that was not
    // found.
    code = found != s_byName.end() ? found->second : KeyCode::None;
    return found != s_byName.end();
}

} // namespace Ostrel
