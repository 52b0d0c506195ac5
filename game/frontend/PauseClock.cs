using FenraEngine;

// Pauses the game through the time scale, and measures the real frame time, which goes on while the game is
// paused: fades, menus and music run on DeltaTime so that they keep moving on a paused game. One per scene.
public class PauseClock : MonoBehaviour
{
    private float lastRealTime;
    private float realDelta;

    private static bool paused;
    private static float unscaledDelta;
    /// The tests' stand-in for the real frame time, used while above 0: the host's real time is the wall clock.
    internal static float fixedRealDelta;

    public static void SetPaused(bool pause)
    {
        Time.timeScale = pause ? 0.0f : 1.0f;
        paused = pause;
    }

    public static bool IsPaused()
    {
        return paused;
    }

    /// The real frame time while paused, else the game's frame time.
    public static float DeltaTime()
    {
        return paused ? unscaledDelta : Time.deltaTime;
    }

    private void Awake()
    {
        unscaledDelta = 0.0f;
        SetPaused(false);
        useGUILayout = false;
        // Counted from now, so that the scene's first frame time is not the whole time since start-up.
        lastRealTime = Time.realtimeSinceStartup;
    }

    private void Update()
    {
        float now = Time.realtimeSinceStartup;
        realDelta = now - lastRealTime;
        lastRealTime = now;
        unscaledDelta = fixedRealDelta > 0.0f ? fixedRealDelta : realDelta;
    }
}
