// Entry point of every test executable: every new Lua state gets the game's
// bound classes and script library, as in the host. Run outside ctest (which
// gives each build folder its own), the tests' scratch folders go to a
// folder of this process's own, so that two runs of one test at once do not
// share them.
#include "registration/LuaStateWiring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::filesystem::path ownScratch;
    if (std::getenv("TEST_TMPDIR") == nullptr)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kt-tests-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            ownScratch = pattern;
            ::setenv("TEST_TMPDIR", (pattern + "/").c_str(), 1);
        }
    }
    LuaStateWiring::Install();
    const int result = RUN_ALL_TESTS();
    if (!ownScratch.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(ownScratch, ignored);
    }
    return result;
}
