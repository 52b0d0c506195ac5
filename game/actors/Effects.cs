using FenraEngine;

// Effects and models made from the prefab bank: at a position, unrotated. The game's prefabs stay inactive, every
// object of them, so that they never draw where they lie; each copy is activated.
public static class Effects
{
    /// The copy, or null when the scene's bank has no such prefab.
    public static GameObject Spawn(GameObject prefab, Vector3 position)
    {
        return Spawn(prefab, position, Quaternion.identity);
    }

    public static GameObject Spawn(GameObject prefab, Vector3 position, Quaternion rotation)
    {
        if (prefab == null)
            return null;
        GameObject copy = Object.Instantiate(prefab, position, rotation) as GameObject;
        if (copy != null)
            copy.SetActiveRecursively(true);
        return copy;
    }
}
