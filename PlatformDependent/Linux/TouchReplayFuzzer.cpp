// Recorded input files: parsed, and what parses played into the touch table over a scene that places some world
// points and names and refuses the others.
#include "PlatformDependent/Linux/TouchReplay.h"
#include "Runtime/Input/KeyNames.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Parses the bytes, checks the rules that hold for each event, then plays the events and checks
// what is left over. A broken rule ends in __builtin_trap, which the fuzzer sees as a crash; a
// refused input is an ordinary result and returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<TouchReplayEvent> events;
    std::string error;
    if (!ParseTouchReplay(text, events, error))
    {
        // A refusal must come with a message and must leave no half-read events behind.
        if (error.empty() || !events.empty())
            __builtin_trap();
        return 0;
    }
    // Holds the frame of the event before, so the loop refuses a list that steps backwards; it
    // starts at 1, the lowest frame allowed.
    int32_t lastFrame = 1;
    size_t texts = 0;
    for (const TouchReplayEvent& event : events)
    {
        texts += event.kind == TouchReplayKind::Text ? 1 : 0;
        // The limit is one above kTouchReplayLastFrame because a tap or key in the last frame is
        // released in the frame after it.
        if (event.frame < lastFrame || event.frame > kTouchReplayLastFrame + 1 || !std::isfinite(event.location.x) ||
            !std::isfinite(event.location.y) || !std::isfinite(event.world.x) || !std::isfinite(event.world.y) ||
            !std::isfinite(event.world.z) || event.phase == TouchPhase::Stationary || event.line < 1)
            __builtin_trap();
        if (event.kind == TouchReplayKind::Key && (event.keyCode <= 0 || event.keyCode >= KeyCode::Count))
            __builtin_trap();
        if (event.kind == TouchReplayKind::Tap && (event.name.empty() || event.name.find(' ') != std::string::npos))
            __builtin_trap();
        if (event.kind == TouchReplayKind::Text && (event.name.empty() || event.name.size() > kTouchReplayMaxText ||
                                                    event.name.find('\n') != std::string::npos))
            __builtin_trap();
        lastFrame = event.frame;
    }
    InitializeTouchInput();
    TouchReplay replay;
    TouchReplayScene scene;
    scene.worldToView = [](const Vector3f& world, Vector2f& view)
    {
        view = Vector2f(world.x, world.z);
        return world.y >= 0.0f;
    };
    scene.findObject = [](const std::string& name, Vector3f& world)
    {
        // A name of odd length lands at y = -1, which worldToView refuses: "abc" is found but
        // cannot be shown, while "ab" shows at (2, 0).
        world = Vector3f(static_cast<float>(name.size()), name.size() % 2 == 0 ? 1.0f : -1.0f, 0.0f);
        // Reading name[0] relies on the check above that a tap's name is not empty.
        return name[0] != 'x';
    };
    int32_t keysDown = 0;
    scene.setKey = [&keysDown](int32_t, bool down) { keysDown += down ? 1 : -1; };
    size_t typedTexts = 0;
    scene.typeText = [&typedTexts](std::string_view) { ++typedTexts; };
    scene.report = [](const std::string& message)
    {
        if (message.empty())
            __builtin_trap();
    };
    replay.SetScene(std::move(scene));
    replay.SetEvents(std::move(events));
    // The limit of 64 keeps a file with a huge frame number from looping for ages; the delivery
    // after the loop catches up on the rest at once.
    for (int32_t frame = 1; !replay.IsDone() && frame <= lastFrame && frame < 64; ++frame)
    {
        replay.DeliverFrame(frame, frame / 30.0);
        AdvanceTouchFrame();
    }
    replay.DeliverFrame(lastFrame, lastFrame / 30.0);
    AdvanceTouchFrame();
    while (replay.TakeClose())
    {
    }
    // Every key that went down came up again in the frame after it, and every text was typed once.
    if (!replay.IsDone() || GetTouchCount() > kTouchSlotCount || keysDown != 0 || typedTexts != texts)
        __builtin_trap();
    return 0;
}
