// FullScreenMoviePlayer: the engine's full-screen movie player. A movie is
// shown in front of the game and the application is paused while it plays.
// The stand-in shows nothing and is deterministic: each Play is recorded
// (service "Movie"); from the next frame on the application is paused for
// PlayFrames() frames and then resumed, through the engine's pause
// callbacks. With PlayFrames() 0 a movie never pauses the application.
// Main thread only.
#pragma once

#include "platform/engine/Color.h"

#include <string>

class FullScreenMoviePlayer
{
public:
    // path is relative to the streaming assets.
    static void Play(const std::string& path, const Ostrel::Color& bgColor, int controlMode, int scalingMode);
    static int PlayFrames();
    static void SetPlayFrames(int frames);
    // Frames to play back to the default (3).
    static void Reset();
};
