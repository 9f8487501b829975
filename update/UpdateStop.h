// UpdateStop: the one place where the update stops for good (a failed
// stage, a version description the client refuses, a program update that
// has to be finished outside the client): the message in a box without
// buttons and a wait without end, so the start-up never gets past it. The
// stop is told to DialogReport, where a host with nobody at the screen
// learns that the run cannot go on. Main thread only.
#pragma once

#include "platform/engine/Routine.h"

#include <functional>
#include <string>

class UpdateStop
{
public:
    // Opens the box of a stop; the routine may end once the box is shown.
    using ShowBox = std::function<Ostrel::Routine(std::string message)>;

    // Shows message through show (none: the update dialogs' box without
    // buttons), reports the stop and waits for ever.
    static Ostrel::Routine WaitForever(std::string message, ShowBox show = {});
};
