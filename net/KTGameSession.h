// KTGameSession: the game session that the scripts drive. For now only the
// filter of game-data commands that the start-up fills from Lua.
#pragma once

#include <unordered_map>

class KTGameSession
{
public:
    // The game-data command ids that the session hands to the Lua global
    // ProcessGameDataSend; each id is its own key and value.
    static std::unordered_map<int, int> GameDataSendFilterList;
};
