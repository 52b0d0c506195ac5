using FenraEngine;

// A solid block that closes its cell while it stands; a creature that breaks it opens the cell and it leaves the
// board with its object.
public class BlockTile : PoppablePiece, IUnit, IBreakable
{
    private Transform cached;
    public int cellX;
    public int cellZ;
    /// Whether the cell is closed by this block now: closures are counted, so only a change adds or takes one.
    public bool closing;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        cached = transform;
        baseScale = cached.localScale;
        Vector3 position = cached.position;
        cellX = Mathf.RoundToInt(position.x);
        cellZ = Mathf.RoundToInt(position.z);
        Board.Instance.RegisterUnit(cellX, cellZ, this);
        Creature.RegisterBreakable(this);
    }

    public int GetKind()
    {
        return UnitKind.BlockTile;
    }

    public void Break()
    {
        SetSolid(false);
        if (Board.Instance.GetUnit(cellX, cellZ) == (IUnit)this)
            Board.Instance.UnregisterUnit(cellX, cellZ);
        Destroy(gameObject);
    }

    public Transform GetTransform()
    {
        if (cached == null)
            cached = transform;
        return cached;
    }

    public override void SetSolid(bool value)
    {
        solid = value;
        if (value == closing)
            return;
        closing = value;
        if (value)
            Fence.CloseCell(cellX, cellZ);
        else
            Fence.OpenCell(cellX, cellZ);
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
        PieceRenderers.SetAll(gameObject, value);
    }
}
