using FenraEngine;

// A pad that speeds rescue walkers up for a moment and turns them its way; it is the floor of its own cell, so when
// a creature breaks it the cell is a hole and a walker on it falls. A broken pad leaves the board with its object.
public class BoostPad : PoppablePiece, IUnit, IEnterable, IBreakable
{
    private Transform cached;
    public int cellX;
    public int cellZ;
    public float boostDuration = 1.0f;
    /// Cells a second.
    public float boostSpeed = 3.0f;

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
        cached.position = new Vector3(cellX, position.y, cellZ);
        baseScale = cached.localScale;
        Board.Instance.RegisterUnit(cellX, cellZ, this);
        Creature.RegisterBreakable(this);
    }

    private Transform Cached()
    {
        if (cached == null)
            cached = transform;
        return cached;
    }

    /// A pad whose yaw is no quarter turn turns nobody but still boosts.
    public void OnEnter(GridMover mover)
    {
        RescueWalker walker = mover as RescueWalker;
        if (walker == null || !solid)
            return;
        DirectionRule.Turn(walker, DirectionRule.OfYaw(DirectionRule.YawOf(Cached())));
        walker.Boost(boostDuration, boostSpeed);
    }

    public int GetKind()
    {
        return UnitKind.BoostPad;
    }

    public void Break()
    {
        SetSolid(false);
        // Only this pad's entry: a unit that kept the cell before it is left alone.
        if (Board.Instance.GetUnit(cellX, cellZ) == (IUnit)this)
            Board.Instance.UnregisterUnit(cellX, cellZ);
        Destroy(gameObject);
    }

    public Transform GetTransform()
    {
        return Cached();
    }

    public override void SetSolid(bool value)
    {
        solid = value;
        FloorTile.SetFloor(Board.Key(cellX, cellZ), value);
    }

    public override int GetPopStyle()
    {
        return 1;
    }

    public override int GetPopGroup()
    {
        return 1;
    }

    public override void SetVisible(bool value)
    {
        visible = value;
        PieceRenderers.SetAll(gameObject, value);
    }
}
