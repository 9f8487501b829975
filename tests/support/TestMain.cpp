// Entry point of every test executable: every new Lua state gets the game's
// bound classes and script library, as in the host.
#include "registration/LuaStateWiring.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    LuaStateWiring::Install();
    return RUN_ALL_TESTS();
}
