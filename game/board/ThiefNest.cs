using FenraEngine;

// The arrow thief's home on the board. Its lid opens when the thief sets out on a raid and closes over it when it
// comes back; the thief drives both. While solid, open or shut, the nest's cell is closed to walkers. It is no unit
// of the board: it acts on the board only through that closure.
public class ThiefNest : PoppablePiece
{
    private Transform cached;
    /// The lid is shut: the thief is inside, or away on a raid that has not begun yet.
    public bool closed = true;
    public int cellX;
    public int cellZ;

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
    }

    public bool IsClosed()
    {
        return closed;
    }

    /// Opens the lid with its clip and sound; an open nest stays as it is.
    public void Open()
    {
        if (!closed)
            return;
        closed = false;
        if (animation != null)
            animation.Play(GameConstants.NestOpenClip);
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.nestOpen);
    }

    /// Shuts the lid with its clip; a shut nest stays as it is.
    public void Close()
    {
        if (closed)
            return;
        closed = true;
        if (animation != null)
            animation.Play(GameConstants.NestCloseClip);
    }

    /// The cell's closure follows the solid flag; setting the flag it already has adds or takes back nothing, so
    /// one closure is the nest's at most.
    public override void SetSolid(bool value)
    {
        if (value == solid)
            return;
        solid = value;
        if (value)
            Fence.CloseCell(cellX, cellZ);
        else
            Fence.OpenCell(cellX, cellZ);
    }

    public override int GetPopStyle()
    {
        return 1;
    }

    public override int GetPopGroup()
    {
        return 2;
    }

    public override void SetVisible(bool value)
    {
        visible = value;
        PieceRenderers.SetAll(gameObject, value);
    }
}
