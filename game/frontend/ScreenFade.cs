using FenraEngine;

// The black overlay in front of the level camera that dims the level behind its panels. A fade runs on the pause
// clock, 1.5 of alpha a second, so it moves on a paused game too; the overlay stops drawing once it is clear.
public class ScreenFade : MonoBehaviour
{
    private const float FadeSpeed = GameConstants.FadeSpeed;
    /// Closer than this to the target, a fade ends on the target.
    private const float Snap = GameConstants.FadeSnap;

    private static bool dimming;
    private static float dimTarget;
    private static float dimAlpha;

    private Renderer cachedRenderer;
    private Material material;
    private float overlayAlpha;

    /// Starts a fade of the overlay to the alpha (0 clear, 1 black).
    public static void FadeTo(float target)
    {
        dimming = true;
        dimTarget = target;
    }

    /// The overlay's alpha as last set during a fade.
    public static float CurrentAlpha()
    {
        return dimAlpha;
    }

    public static bool IsFading()
    {
        return dimming;
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        cachedRenderer = renderer;
        material = cachedRenderer != null ? cachedRenderer.material : null;
        dimming = false;
        dimAlpha = 0.0f;
        SetAlpha(0.0f);
        if (cachedRenderer != null)
            cachedRenderer.enabled = false;
    }

    public void SetAlpha(float alpha)
    {
        if (material != null)
            material.SetColor(GameConstants.TintProperty, new Color(0, 0, 0, alpha));
        overlayAlpha = alpha;
    }

    public float GetAlpha()
    {
        return overlayAlpha;
    }

    private void Update()
    {
        if (!dimming)
            return;
        float delta = PauseClock.DeltaTime();
        if (cachedRenderer != null)
            cachedRenderer.enabled = true;
        SetAlpha(overlayAlpha < dimTarget ? overlayAlpha + FadeSpeed * delta : overlayAlpha - FadeSpeed * delta);
        if (Mathf.Abs(overlayAlpha - dimTarget) < Snap)
        {
            dimming = false;
            SetAlpha(dimTarget);
            if (dimTarget == 0.0f && cachedRenderer != null)
                cachedRenderer.enabled = false;
        }
        dimAlpha = overlayAlpha;
    }
}
