using FenraEngine;

// A walker's shadow: a copy of the bank's shadow prefab under the walker, at the prefab's own height.
public class WalkerShadow
{
    public GameObject shadow;

    /// The shadow of `parent`, of the size given; null when the scene's bank has no shadow prefab.
    public static WalkerShadow Create(Transform parent, float size)
    {
        GameObject prefab = PrefabBank.instance != null ? PrefabBank.instance.walkerShadow : null;
        if (prefab == null)
            return null;
        Vector3 at = parent.position;
        Vector3 position = new Vector3(at.x, prefab.transform.position.y, at.z);
        GameObject made = Effects.Spawn(prefab, position);
        if (made == null)
            return null;
        made.transform.localScale = new Vector3(size, size, size);
        made.transform.parent = parent;
        WalkerShadow created = new WalkerShadow();
        created.shadow = made;
        return created;
    }

    public void SetVisible(bool v)
    {
        if (shadow != null && shadow.renderer != null)
            shadow.renderer.enabled = v;
    }

    public void Destroy()
    {
        if (shadow != null)
            Object.Destroy(shadow);
        shadow = null;
    }
}
