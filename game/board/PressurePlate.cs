using FenraEngine;

// A floor switch that the first mover to step on it while it is solid presses, once for the whole level: it plays
// its press and two sounds. The thief reads whether it was pressed. It is the floor of its own cell while solid.
public class PressurePlate : PoppablePiece, IUnit, IEnterable
{
    private Transform cached;
    public bool triggered;
    // The cell taken at start, which the press, moving the plate's model, leaves as it is.
    private int cellX;
    private int cellZ;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        Transform own = transform;
        Vector3 position = own.position;
        cellX = Mathf.RoundToInt(position.x);
        cellZ = Mathf.RoundToInt(position.z);
        own.position = new Vector3(cellX, 0.0f, cellZ);
        Board.Instance.RegisterUnit(cellX, cellZ, this);
        cached = own;
        baseScale = own.localScale;
    }

    public void OnEnter(GridMover mover)
    {
        if (mover == null || !solid || triggered)
            return;
        Trigger(true);
    }

    public void Trigger(bool v)
    {
        triggered = v;
        if (animation != null)
            animation.Play();
        SoundBank sounds = SoundBank.instance;
        if (sounds == null)
            return;
        SoundPlayer.Play(sounds.plateTrigger);
        SoundPlayer.Play(sounds.trapCatch);
    }

    public bool IsTriggered()
    {
        return triggered;
    }

    public int GetKind()
    {
        return UnitKind.PressurePlate;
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
        return 2;
    }

    public override void SetVisible(bool value)
    {
        visible = value;
        PieceRenderers.SetAll(gameObject, value);
    }
}
