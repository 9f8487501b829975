// The static state of the game session.
#include "net/KTGameSession.h"

std::unordered_map<int, int> KTGameSession::GameDataSendFilterList;
