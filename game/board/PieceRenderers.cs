using FenraEngine;

// Shows and hides the renderers of a board piece or a walker.
public static class PieceRenderers
{
    /// The renderer of the component's own object.
    public static void SetOwn(Component piece, bool on)
    {
        Renderer own = piece.renderer;
        if (own != null)
            own.enabled = on;
    }

    /// Every renderer on the object and below it.
    public static void SetAll(GameObject target, bool on)
    {
        if (target == null)
            return;
        foreach (Component found in target.GetComponentsInChildren(typeof(Renderer)))
        {
            Renderer renderer = found as Renderer;
            if (renderer != null)
                renderer.enabled = on;
        }
    }
}
