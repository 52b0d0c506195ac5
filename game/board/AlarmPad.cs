using FenraEngine;

// A floor pad that raises the alarm once: the first walker it acts on while it is live calls up a predator above
// it, with the alarm's sound and clip. It is the floor of its own cell while it is solid, and creatures may break
// it, which leaves a hole.
public class AlarmPad : PoppablePiece, IBreakable, IUnit, IEnterable
{
    private Transform cachedTransform;
    public int cellX;
    public int cellZ;
    /// The alarm has been raised.
    public bool triggered;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        cachedTransform = transform;
        Vector3 position = cachedTransform.position;
        cellX = Mathf.RoundToInt(position.x);
        cellZ = Mathf.RoundToInt(position.z);
        cachedTransform.position = new Vector3(cellX, position.y, cellZ);
        Board.Instance.RegisterUnit(cellX, cellZ, this);
        FloorTile.SetFloor(Board.Key(cellX, cellZ), true);
        baseScale = cachedTransform.localScale;
        Creature.RegisterBreakable(this);
    }

    private Transform Cached()
    {
        if (cachedTransform == null)
            cachedTransform = transform;
        return cachedTransform;
    }

    /// Any walker counts; which walkers let the pad act at all is their reaction lists' choice.
    public void OnEnter(GridMover mover)
    {
        if (!(mover is Walker) || !solid || triggered)
            return;
        triggered = true;
        Predator.Spawn(Cached().position);
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.gate);
        if (animation != null)
            animation.Play(GameConstants.AlarmClip);
    }

    public void Break()
    {
        SetSolid(false);
        Destroy(gameObject);
    }

    public Transform GetTransform()
    {
        return Cached();
    }

    public int GetKind()
    {
        return UnitKind.AlarmPad;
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
