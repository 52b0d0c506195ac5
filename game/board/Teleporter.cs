using FenraEngine;

// A one-time gate on the cell of its entry object: it takes the first walker to reach the cell, lets it out half a
// second later at the exit object's cell turned by the walkers' exit rule, and leaves the board. A walker arriving
// while it holds one walks on. A walker taken in is let out even once the teleporter is no longer solid.
public class Teleporter : PoppablePiece, IUnit, IEnterable, IPoppable
{
    public const float kHoldTime = 0.5f;

    /// The entry object's transform.
    public Transform entry;
    public Walker held;
    public GameObject exitObject;
    public GameObject entryObject;
    public float holdTimer;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        Transform own = transform;
        if (entryObject == null || exitObject == null)
        {
            Debug.LogError("Teleporter \"" + gameObject.name + "\" at " + ObjectNames.PathOf(own) +
                           " lacks its entry or exit object: it stays off the board");
            enabled = false;
            return;
        }
        // Entry and exit stay where the level put them while the teleporter's own object moves away below.
        WalkerHold.Detach(entryObject, own);
        WalkerHold.Detach(exitObject, own);
        Vector3 cell = Board.KeyOf(entryObject.transform.position);
        own.position = cell;
        Board.Instance.RegisterUnit(Mathf.RoundToInt(cell.x), Mathf.RoundToInt(cell.z), this);
        baseScale = own.localScale;
        entry = entryObject.transform;
        own.position = Vector3.zero;
    }

    public void OnEnter(GridMover mover)
    {
        Walker walker = mover as Walker;
        if (!solid || walker == null || held != null || entry == null)
            return;
        held = walker;
        PieceRenderers.SetAll(entryObject, false);
        WalkerHold.Hold(walker);
        holdTimer = kHoldTime;
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.teleportIn);
        Vector3 at = new Vector3(entry.position.x, 0.3f, entry.position.z);
        Effects.Spawn(PrefabBank.PuffEffectPrefab, at);
        LightFlash.Spawn(at, new Color(0.0f, 0.0f, 1.0f), 15.0f);
    }

    private void Update()
    {
        Process();
    }

    public void Process()
    {
        if (held == null)
            return;
        holdTimer -= Time.deltaTime;
        if (holdTimer > 0.0f)
            return;
        Walker walker = held;
        held = null;
        WalkerHold.Release(walker);
        Vector3 exit = exitObject.transform.position;
        walker.transform.position = new Vector3(exit.x, 0.0f, exit.z);
        Effects.Spawn(PrefabBank.PuffEffectPrefab, new Vector3(exit.x, 0.5f, exit.z));
        Fence.ChooseExit(walker);
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.teleportOut);
        Unregister();
    }

    /// Off the cell its entry object stands on now, and gone.
    public void Unregister()
    {
        Vector3 cell = Board.KeyOf(entryObject.transform.position);
        Board.Instance.UnregisterUnit(Mathf.RoundToInt(cell.x), Mathf.RoundToInt(cell.z));
        Destroy(gameObject);
    }

    public int GetKind()
    {
        return UnitKind.Teleporter;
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

    /// The entry object is what the intro shows and scales.
    public new GameObject GetGameObject()
    {
        return entryObject;
    }

    /// Ignored while a walker is held: the entry stays dark until the teleporter is gone.
    public override void SetVisible(bool value)
    {
        if (held != null)
            return;
        visible = value;
        PieceRenderers.SetAll(entryObject, value);
    }
}
