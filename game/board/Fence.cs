using FenraEngine;

// A wall on one edge of its cell: the -Z edge at yaw 0, the -X edge at yaw 90 (fences are authored only so). It
// blocks walkers while it is solid, which its board intro makes it when it pops in. The class-level operations keep
// the board's walls and closed cells and choose a walker's exit from them.
public class Fence : PoppablePiece, IBreakable, IUnit
{
    private Transform cached;
    public int yaw;
    public int cellX;
    public int cellZ;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        cached = transform;
        Vector3 position = cached.position;
        cellX = Mathf.RoundToInt(position.x);
        cellZ = Mathf.RoundToInt(position.z);
        yaw = Mathf.RoundToInt(cached.eulerAngles.y);
        baseScale = cached.localScale;
        Creature.RegisterBreakable(this);
    }

    // [SECTION] Walls and closed cells

    /// Adds (on) or takes away (off) one wall on the edge that a fence of this yaw on (x, z) stands on, seen from
    /// both of its cells. Yaws other than 0 and 90 make no wall.
    public static void SetWall(int yaw, float x, float z, bool on)
    {
        int cx = Mathf.RoundToInt(x);
        int cz = Mathf.RoundToInt(z);
        Board board = Board.Instance;
        if (yaw == 0)
        {
            Mark(board.walls[Direction.MinusZ], Board.Key(cx, cz), on);
            Mark(board.walls[Direction.PlusZ], Board.Key(cx, cz - 1), on);
        }
        else if (yaw == 90)
        {
            Mark(board.walls[Direction.MinusX], Board.Key(cx, cz), on);
            Mark(board.walls[Direction.PlusX], Board.Key(cx - 1, cz), on);
        }
    }

    /// Whether leaving (x, z) in direction dir (0 to 3) crosses a wall or enters a closed cell.
    public static bool IsExitBlocked(int x, int z, int dir)
    {
        Board board = Board.Instance;
        Vector3 key = Board.Key(x, z);
        return board.walls[dir].ContainsKey(key) || board.closed[dir].ContainsKey(key);
    }

    /// Nothing may enter (x, z) from its four neighbours; a walker on it may still leave.
    public static void CloseCell(int x, int z)
    {
        SetClosed(x, z, true);
    }

    /// Takes back one closure of (x, z).
    public static void OpenCell(int x, int z)
    {
        SetClosed(x, z, false);
    }

    private static void SetClosed(int x, int z, bool on)
    {
        BoardMap<int>[] closed = Board.Instance.closed;
        Mark(closed[Direction.MinusZ], Board.Key(x, z + 1), on);
        Mark(closed[Direction.PlusZ], Board.Key(x, z - 1), on);
        Mark(closed[Direction.MinusX], Board.Key(x + 1, z), on);
        Mark(closed[Direction.PlusX], Board.Key(x - 1, z), on);
    }

    private static void Mark(BoardMap<int> map, Vector3 key, bool on)
    {
        if (on)
            BoardMap<int>.Mark(map, key);
        else
            BoardMap<int>.Unmark(map, key);
    }

    /// The walkers' exit rule: straight on, right, left, back, the first exit that no wall or closed cell blocks.
    /// False, with nothing changed, for a mover without a direction or with every exit blocked. Whether the next
    /// cell is floor is not asked: a walker may walk off and fall.
    public static bool ChooseExit(GridMover mover)
    {
        return TakeFirstExit(mover, kUnwalled);
    }

    /// Whether a mover on (x, z) may leave by exit e.
    public delegate bool ExitTest(int x, int z, int e);

    // Made once: a walker decides an exit at every cell, and the level's frames allocate nothing.
    private static readonly ExitTest kUnwalled = (x, z, e) => !IsExitBlocked(x, z, e);

    /// Tries the four exits in the walkers' order (straight, right, left, back) and takes the first that `open`
    /// accepts for the mover's cell: the mover turns to it and targets the neighbour there.
    public static bool TakeFirstExit(GridMover mover, ExitTest open)
    {
        int d = mover.direction;
        if (d < 0 || d > 3)
            return false;
        int x = mover.CellX();
        int z = mover.CellZ();
        for (int tried = 0; tried < 4; tried++)
        {
            int e = tried == 0 ? d : tried == 1 ? Direction.Right(d) : tried == 2 ? Direction.Left(d) : Direction.Back(d);
            if (!open(x, z, e))
                continue;
            mover.direction = e;
            mover.targetX = x + Direction.StepX(e);
            mover.targetZ = z + Direction.StepZ(e);
            return true;
        }
        return false;
    }

    /// The same, for a test of the exit alone.
    public static bool TakeFirstExit(GridMover mover, System.Func<int, bool> open)
    {
        return TakeFirstExit(mover, (x, z, e) => open(e));
    }

    // [SECTION] The piece

    public void ApplyWall(bool on)
    {
        SetWall(yaw, cellX, cellZ, on);
    }

    public void Break()
    {
        SetSolid(false);
        Destroy(gameObject);
    }

    public Transform GetTransform()
    {
        return cached;
    }

    public int GetKind()
    {
        return UnitKind.Fence;
    }

    /// The wall is counted on the board once per fence: only a change of the flag adds or takes it away.
    public override void SetSolid(bool value)
    {
        if (value == solid)
            return;
        solid = value;
        ApplyWall(value);
    }

    public override int GetPopStyle()
    {
        return 2;
    }

    public override int GetPopGroup()
    {
        return 1;
    }

    public override void SetVisible(bool value)
    {
        visible = value;
        // The rail is a child of the fence's object, which stands at the cell's centre.
        PieceRenderers.SetAll(gameObject, value);
    }
}
