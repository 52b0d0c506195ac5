using FenraEngine;

// Fits the main camera's field of view to the screen's shape, and tells subscribers when the screen changed.
public static class ScreenSettings
{
    // The field of view at an aspect of 1.25 or less, and from 16:9 on; shapes between get a blend of the two.
    private const float NarrowFieldOfView = 13.6f;
    private const float WideFieldOfView = 9.6f;
    private const float NarrowAspect = 1.25f;
    private const float AspectRange = 0.527778f;

    private static readonly object s_HandlersLock = new object();
    private static ClickHandler resolutionChanged;
    private static bool appliedSinceChange;

    /// Fits the camera, then tells every subscriber (with no sender).
    public static void Apply()
    {
        ApplyCamera();
        ClickHandler handlers = resolutionChanged;
        if (handlers != null)
            handlers(null);
    }

    /// Called every frame: fits the camera once per run, in the first frame after frame 0.
    public static void Poll()
    {
        Poll(Time.frameCount);
    }

    internal static void Poll(int frame)
    {
        if (appliedSinceChange || frame <= 0)
            return;
        appliedSinceChange = true;
        Apply();
    }

    /// Lets the next Poll fit the camera again.
    internal static void ForgetApplied()
    {
        appliedSinceChange = false;
    }

    public static void ApplyCamera()
    {
        Camera camera = Camera.mainCamera;
        if (camera != null)
            camera.fov = Mathf.Lerp(NarrowFieldOfView, WideFieldOfView, (Aspect() - NarrowAspect) / AspectRange);
    }

    public static float Width()
    {
        return Screen.width;
    }

    public static float Height()
    {
        return Screen.height;
    }

    public static float Aspect()
    {
        return Width() / Height();
    }

    public static void AddResolutionChanged(ClickHandler handler)
    {
        lock (s_HandlersLock)
            resolutionChanged += handler;
    }

    public static void RemoveResolutionChanged(ClickHandler handler)
    {
        lock (s_HandlersLock)
            resolutionChanged -= handler;
    }
}
