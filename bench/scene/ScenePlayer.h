#pragma once
// The scene benchmark's one player: the managed runtime starts once per process, so every case of the program plays
// its scene in the same player, started by the first case that asks, headless on the fixed clock at 320 x 240 over
// the benchmark's data folder, whose first scene is the game's first board. A case loads its own scene into it the
// way a script's Application.LoadLevel does. The player is never torn down: nothing can start after it, and the
// process ends with it.

#include "PlatformDependent/Linux/AppController.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/PreloadLevelOperation.h"

#include <cstdint>
#include <string>

namespace SceneBench
{
    /// Frames the shell runs as it launches.
    inline int32_t& LaunchFrameCount()
    {
        static int32_t frames = 0;
        return frames;
    }

    /// The process's player, or null when it did not start (`failure` says why).
    inline AppController* SharedPlayer(std::string& failure)
    {
        static AppController* shell = nullptr;
        static bool tried = false;
        if (!tried)
        {
            tried = true;
            PlayerOptions options;
            options.headless = true;
            options.fixedClock = true;
            options.width = 320;
            options.height = 240;
            // Left to the end of the process on purpose (see the banner).
            auto* launching = new AppController(options, FENRA_SCENE_BENCH_DATA);
            if (launching->Launch())
            {
                shell = launching;
                LaunchFrameCount() = shell->GetFrameCount();
            }
        }
        if (shell == nullptr)
            failure = std::string("the player did not start on ") + FENRA_SCENE_BENCH_DATA;
        return shell;
    }

    /// Whether no case has run a frame in the player since it launched.
    inline bool PlayerIsFresh(const AppController& shell)
    {
        return shell.GetFrameCount() == LaunchFrameCount();
    }

    /// Replaces the scene by the build's scene of that name, as Application.LoadLevel does, and runs the frames
    /// that bring it in. The reason it could not, or empty.
    inline std::string LoadScene(AppController& shell, const std::string& name)
    {
        std::string levelPath;
        std::string sharedAssetsPath;
        int32_t index = -1;
        if (!ResolveLevelPath(name, -1, levelPath, sharedAssetsPath, index))
            return "the data folder has no scene " + name;
        PreloadLevelOperation* operation =
            PreloadLevelOperation::LoadLevel(levelPath, sharedAssetsPath, index, LevelLoadMode::Replace, true);
        // A load that must complete next frame is in after one frame; a few more are allowed for the loader.
        for (int32_t frame = 0; frame < 30 && !operation->IsDone(); ++frame)
        {
            if (!shell.RunFrame())
            {
                operation->Release();
                return "the player quit while it loaded " + name;
            }
        }
        const bool done = operation->IsDone();
        operation->Release();
        if (!done || GetLoadedLevel() != index)
            return "the scene " + name + " did not load";
        return {};
    }
} // namespace SceneBench
