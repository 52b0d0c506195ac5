using FenraEngine;

// What the four pure direction pieces share: they stand on their cell at their own height, register there, pop in
// first with the floor (style 1, group 1), show their own renderer, and act on any walker while solid. A piece says
// which way a walker heading w should go.
public abstract class DirectionPiece : PoppablePiece, IUnit, IEnterable
{
    protected Transform cached;
    public int cellX;
    public int cellZ;

    protected virtual void Awake()
    {
        useGUILayout = false;
    }

    protected virtual void Start()
    {
        cached = transform;
        Vector3 position = cached.position;
        cellX = Mathf.RoundToInt(position.x);
        cellZ = Mathf.RoundToInt(position.z);
        cached.position = new Vector3(cellX, position.y, cellZ);
        baseScale = cached.localScale;
        Board.Instance.RegisterUnit(cellX, cellZ, this);
    }

    protected Transform Cached()
    {
        if (cached == null)
            cached = transform;
        return cached;
    }

    /// The direction for a walker heading w, or Direction.None.
    public abstract int NewDirection(int w);

    public abstract int GetKind();

    public void OnEnter(GridMover mover)
    {
        Walker walker = mover as Walker;
        if (walker == null || !solid)
            return;
        DirectionRule.Turn(walker, NewDirection(walker.direction));
    }

    public override void SetSolid(bool value)
    {
        solid = value;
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
        PieceRenderers.SetOwn(this, value);
    }
}
