using FenraEngine;

// A door of the board that completed bonus items open and close. It does nothing until its board intro pops it in,
// which shuts it: its cell is floor and closed. Requests made before then wait; an open and a close asked in the
// same frame leave it shut.
public class Gate : PoppablePiece, IUnit
{
    public const string kOpenClip = "open";
    public const string kCloseClip = "close";
    public const float kSoundInterval = 0.1f;

    public int cellX;
    public int cellZ;
    public bool openRequested;
    public bool closeRequested;
    /// Whether the cell is closed now, so that a repeated open or close takes back or adds no second closure.
    public bool shut;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        Vector3 position = transform.position;
        cellX = Mathf.RoundToInt(position.x);
        cellZ = Mathf.RoundToInt(position.z);
        baseScale = transform.localScale;
        Board.Instance.RegisterUnit(cellX, cellZ, this);
    }

    public void RequestOpen()
    {
        openRequested = true;
    }

    public void RequestClose()
    {
        closeRequested = true;
    }

    private void Update()
    {
        if (!solid)
            return;
        if (openRequested)
        {
            openRequested = false;
            Swing(kOpenClip, false);
        }
        if (closeRequested)
        {
            closeRequested = false;
            Swing(kCloseClip, true);
        }
    }

    private void Swing(string clip, bool close)
    {
        if (SoundBank.instance != null)
            SoundPlayer.PlayThrottled(SoundBank.instance.gate, kSoundInterval);
        if (animation != null)
            animation.Play(clip);
        SetShut(close);
    }

    private void SetShut(bool close)
    {
        if (close == shut)
            return;
        shut = close;
        if (close)
            Fence.CloseCell(cellX, cellZ);
        else
            Fence.OpenCell(cellX, cellZ);
    }

    public int GetKind()
    {
        return UnitKind.Gate;
    }

    public override void SetSolid(bool value)
    {
        solid = value;
        SetShut(value);
        FloorTile.SetFloor(Board.Key(cellX, cellZ), value);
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
