using FenraEngine;

// A pad that holds one rescue walker until it is told to let it go; it is the floor of its own cell. A board intro
// watching it reads `holding` and sets `releaseRequested`. Once released it holds nobody again; a request that comes
// while it holds nobody leaves it inert for the rest of the level.
public class StopPad : PoppablePiece, IUnit, IEnterable
{
    /// How near the held walker must still be for the pad to count it as held.
    public const float kPresenceRadius = 0.45f;

    public RescueWalker held;
    private Transform cached;
    public Walker nearest;
    public GameObject effectPrefab;
    public GameObject effect;
    public int cellX;
    public int cellZ;
    public bool holding;
    public bool released;
    public bool releaseRequested;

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
        cached.position = new Vector3(cellX, 0.0f, cellZ);
        baseScale = cached.localScale;
        Board.Instance.RegisterUnit(cellX, cellZ, this);
    }

    public void OnEnter(GridMover mover)
    {
        RescueWalker walker = mover as RescueWalker;
        if (!solid || holding || releaseRequested || walker == null)
            return;
        held = walker;
        walker.SetHeld(true);
        SetHolding(true);
    }

    public void SetHolding(bool v)
    {
        holding = v;
        if (!v)
            held = null;
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.stopPad);
    }

    private void Update()
    {
        if (!solid || released)
            return;
        if (holding && releaseRequested)
        {
            released = true;
            if (held != null)
                held.SetHeld(false);
        }
        if (releaseRequested && effect != null)
        {
            Destroy(effect);
            effect = null;
        }
        if (!holding || released)
            return;
        // A walker that close is the held one: a hostile walker that near would already have removed it.
        nearest = WalkerRegistry.NearestWithin(cached.position, kPresenceRadius);
        if (nearest == null || nearest.tag != GameConstants.RescueWalkerTag)
            SetHolding(false);
    }

    public void ShowEffect(bool v)
    {
        if (effect != null)
            PieceRenderers.SetAll(effect, v);
        else if (v)
            effect = Effects.Spawn(effectPrefab, Cached().position);
    }

    private Transform Cached()
    {
        if (cached == null)
            cached = transform;
        return cached;
    }

    public int GetKind()
    {
        return UnitKind.StopPad;
    }

    public override void SetSolid(bool value)
    {
        solid = value;
        FloorTile.SetFloor(Board.KeyOf(Cached().position), value);
        ShowEffect(value);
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
