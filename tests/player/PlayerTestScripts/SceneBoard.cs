using System.Collections.Generic;
using FenraEngine;

// The first board: a rectangle of floor cells from (0, 0) to (columns - 1, rows - 1) in whole x and z, a fence
// along one of its edges and the arrows placed on it. Cells are keyed by their whole coordinates; an object's
// cell is its position rounded to whole x and z.
public class SceneBoard : MonoBehaviour
{
    public int columns = 5;
    public int rows = 5;
    // The edge the fence runs along, as the direction that crosses it (see BoardDirection).
    public int fenceDirection = BoardDirection.PlusZ;

    private readonly Dictionary<int, SceneArrow> m_Arrows = new Dictionary<int, SceneArrow>();

    public static SceneBoard current;

    private void Awake()
    {
        current = this;
    }

    private void OnDestroy()
    {
        if (current == this)
            current = null;
    }

    public static int CellX(Vector3 position)
    {
        return Mathf.RoundToInt(position.x);
    }

    public static int CellZ(Vector3 position)
    {
        return Mathf.RoundToInt(position.z);
    }

    public bool IsFloor(int x, int z)
    {
        return x >= 0 && x < columns && z >= 0 && z < rows;
    }

    // Whether leaving the floor cell (x, z) in the direction crosses the fence.
    public bool IsFenced(int x, int z, int direction)
    {
        if (direction != fenceDirection || !IsFloor(x, z))
            return false;
        return !IsFloor(x + BoardDirection.StepX(direction), z + BoardDirection.StepZ(direction));
    }

    public SceneArrow GetArrow(int x, int z)
    {
        SceneArrow arrow;
        return m_Arrows.TryGetValue(Key(x, z), out arrow) && arrow != null ? arrow : null;
    }

    public void SetArrow(int x, int z, SceneArrow arrow)
    {
        m_Arrows[Key(x, z)] = arrow;
    }

    private int Key(int x, int z)
    {
        return x * 1024 + z;
    }
}
