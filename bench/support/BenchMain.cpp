// Entry point of every benchmark program: every new Lua state gets the
// game's bound classes and script library, as in the host.
#include "registration/LuaStateWiring.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    LuaStateWiring::Install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
