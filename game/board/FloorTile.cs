using FenraEngine;

// One floor cell. It carries walkers while it is solid, which its board intro makes it when it pops in. The
// class-level operations keep the board's floor set and give the floor-following exit rule.
public class FloorTile : PoppablePiece, IBreakable, IUnit
{
    private Transform cached;
    public Vector3 cell;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        cached = transform;
        cell = Board.KeyOf(cached.position);
        cached.position = cell;
        BoardMap<Component> occupants = Board.Instance.occupants;
        if (!occupants.ContainsKey(cell))
            occupants.Set(cell, this);
        baseScale = cached.localScale;
        Creature.RegisterBreakable(this);
    }

    // [SECTION] The floor set

    public static bool IsFloor(int x, int z)
    {
        return Board.Instance.floor.ContainsKey(Board.Key(x, z));
    }

    public static void SetFloor(Vector3 cell, bool on)
    {
        BoardMap<bool> floor = Board.Instance.floor;
        if (on)
        {
            if (!floor.ContainsKey(cell))
                floor.Set(cell, true);
        }
        else
            floor.Remove(cell);
    }

    /// The exit rule of walkers that keep to the floor: straight on, right, left, back, the first neighbour that is
    /// floor, walls or not.
    public static bool ChooseFloorExit(GridMover mover)
    {
        return Fence.TakeFirstExit(mover, kFloorAhead);
    }

    private static readonly Fence.ExitTest kFloorAhead = (x, z, e) => IsFloor(x + Direction.StepX(e), z + Direction.StepZ(e));

    /// Destroys the tile of (x, z), if it has one; the cell's floor is left as it is.
    public static void Remove(int x, int z)
    {
        Vector3 key = Board.Key(x, z);
        BoardMap<Component> occupants = Board.Instance.occupants;
        Component tile;
        if (!occupants.TryGetValue(key, out tile))
            return;
        if (tile != null)
            Destroy(tile.gameObject);
        occupants.Remove(key);
    }

    // [SECTION] The piece

    public void ApplyFloor(bool on)
    {
        SetFloor(cell, on);
    }

    /// The cell stops being floor, so a walker on it falls; the tile's entry among the occupants stays.
    public void Break()
    {
        ApplyFloor(false);
        solid = false;
        Destroy(gameObject);
    }

    public Transform GetTransform()
    {
        return cached;
    }

    public int GetKind()
    {
        return UnitKind.FloorTile;
    }

    public override void SetSolid(bool value)
    {
        solid = value;
        ApplyFloor(value);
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
        PieceRenderers.SetOwn(this, value);
    }
}
