using FenraEngine;

// Effects and models made from the prefab bank: at a position, unrotated.
public static class Effects
{
    /// The copy, or null when the scene's bank has no such prefab.
    public static GameObject Spawn(GameObject prefab, Vector3 position)
    {
        if (prefab == null)
            return null;
        return Object.Instantiate(prefab, position, Quaternion.identity) as GameObject;
    }
}
