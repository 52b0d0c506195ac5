using System.Collections.Generic;
using FenraEngine;

// The state one level's actors share: the walker the camera tracks, the pieces creatures may break, the arrow and
// touch state, the spawn point and the counters of walkers and bonus items from which the level's end and its
// stars follow. Created on first use in each level on an object of its own, which goes with the scene: the next
// level's first use makes a fresh one, and that is the whole per-level reset. No per-frame logic; the actors read
// and write the fields directly.
public class LevelDirector : MonoBehaviour
{
    public const string kObjectName = "Level Director";

    public Transform trackedWalker;
    public List<IBreakable> breakables = new List<IBreakable>();
    public int arrowCount;
    public int touchCellX;
    public int touchCellZ;
    public bool placedThisTouch;
    public bool clearArrows;
    /// Player arrows standing on the board, laid or placed with the level: a clear request lasts until none is left.
    public int arrowsOnBoard;
    public Vector3 spawnPoint;
    public int walkerTotal;
    public int walkersLost;
    public int walkersSaved;
    public bool justSaved;
    public int bonusTotal;
    public int bonusCollected;

    private static LevelDirector current;

    public static LevelDirector Instance
    {
        get
        {
            if (current == null)
                current = new GameObject(kObjectName).AddComponent<LevelDirector>();
            return current;
        }
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    public static float Distance(Vector3 a, Vector3 b)
    {
        return Vector3.Distance(a, b);
    }

    /// The distance between (ax, ay) and (bx, by).
    public static float Distance2(float ax, float ay, float bx, float by)
    {
        return Vector3.Distance(new Vector3(ax, ay, 0.0f), new Vector3(bx, by, 0.0f));
    }

    /// The distance between a and b on one axis.
    public static float Distance1(float a, float b)
    {
        return Vector3.Distance(new Vector3(a, 0.0f, 0.0f), new Vector3(b, 0.0f, 0.0f));
    }

    /// Enables or disables the renderer of every direct child of the transform; deeper ones are left as they are.
    public static void SetChildRenderers(Transform parent, bool on)
    {
        if (parent == null)
            return;
        foreach (Transform child in parent)
        {
            Renderer renderer = child.GetComponent<Renderer>();
            if (renderer != null)
                renderer.enabled = on;
        }
    }
}
