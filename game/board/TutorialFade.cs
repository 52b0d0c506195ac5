using FenraEngine;

// The fade of tutorial highlights and hints: alpha runs up to half opacity in one second while shown and back down
// to nothing in one second while hidden, written as the tint (0.5, 0.5, 0.5, alpha).
public static class TutorialFade
{
    public const float kShownAlpha = 0.5f;

    /// The colour a fade writes.
    public static Color Tint(float alpha)
    {
        return new Color(0.5f, 0.5f, 0.5f, alpha);
    }

    public static void Write(Material material, float alpha)
    {
        if (material != null)
            material.SetColor(GameConstants.TintProperty, Tint(alpha));
    }

    /// One frame of a fade: up by half the frame's time to 0.5 while shown, down by as much to 0 while hidden. True
    /// when alpha changed and is to be written; `faded` when a fade-out ended in this frame, after which the faded
    /// object's renderers go off. A fade-out that lands on 0 exactly ends as one that passes it.
    public static bool Step(ref float alpha, bool shown, out bool faded)
    {
        faded = false;
        float change = Time.deltaTime / 2.0f;
        if (shown)
        {
            if (alpha >= kShownAlpha)
                return false;
            alpha = Mathf.Min(alpha + change, kShownAlpha);
            return true;
        }
        if (alpha <= 0.0f)
            return false;
        alpha -= change;
        if (alpha <= 0.0f)
        {
            alpha = 0.0f;
            faded = true;
        }
        return true;
    }
}
