using FenraEngine;

// A whirl on the cell of its entry object: a walker reaching the cell is swallowed and, half a second later, comes out
// at the exit object's cell and picks its way on by the walkers' exit rule. It holds up to kSlots walkers at once;
// one more walks over the cell as if it were empty. The entry spins while the vortex is solid.
public class Vortex : PoppablePiece, IUnit, IEnterable, IPoppable
{
    public const int kSlots = 15;
    public const float kHoldTime = 0.5f;
    /// Degrees a second about the entry's vertical axis.
    public const float kSpinSpeed = 15.0f;

    /// The entry object's transform, turned every frame.
    public Transform spinner;
    public Walker[] held = new Walker[kSlots];
    public float[] holdTimers = new float[kSlots];
    private Transform cachedTransform;
    /// Where walkers come out, and the object marking the cell the vortex occupies, which carries its looks.
    public GameObject exitObject;
    public GameObject entryObject;
    /// Some slot may hold a walker; slots are gone through only while set.
    public bool busy;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        cachedTransform = transform;
        if (entryObject == null || exitObject == null)
        {
            Debug.LogError("Vortex \"" + gameObject.name + "\" at " + ObjectNames.PathOf(cachedTransform) +
                           " lacks its entry or exit object: it stays off the board");
            enabled = false;
            return;
        }
        // Entry and exit stay where the level put them while the vortex's own object moves away below.
        WalkerHold.Detach(entryObject, cachedTransform);
        WalkerHold.Detach(exitObject, cachedTransform);
        Vector3 cell = Board.KeyOf(entryObject.transform.position);
        cachedTransform.position = cell;
        Board.Instance.RegisterUnit(Mathf.RoundToInt(cell.x), Mathf.RoundToInt(cell.z), this);
        spinner = entryObject.transform;
        cachedTransform.position = Vector3.zero;
        baseScale = cachedTransform.localScale;
    }

    private void Update()
    {
        if (!solid || spinner == null)
            return;
        spinner.Rotate(0.0f, kSpinSpeed * Time.deltaTime, 0.0f);
        if (busy)
            Process();
    }

    public void OnEnter(GridMover mover)
    {
        Walker walker = mover as Walker;
        if (solid && walker != null && spinner != null)
            TakeIn(walker);
    }

    /// Into the first free slot; with none free nothing happens.
    public void TakeIn(Walker walker)
    {
        for (int slot = 0; slot < kSlots; slot++)
        {
            if (held[slot] != null)
                continue;
            Vector3 entry = spinner.position;
            Vector3 at = new Vector3(entry.x, 0.3f, entry.z);
            Effects.Spawn(PrefabBank.PuffEffectPrefab, at);
            LightFlash.Spawn(at, new Color(0.0f, 0.0f, 1.0f), 15.0f);
            if (SoundBank.instance != null)
                SoundPlayer.Play(SoundBank.instance.teleportIn);
            held[slot] = walker;
            WalkerHold.Hold(walker);
            holdTimers[slot] = kHoldTime;
            busy = true;
            return;
        }
    }

    /// A timer that steps below zero is set to zero and its walker let out in the next frame, so a walker stays in
    /// for the hold time and at most one frame more. Busy ends with a pass that finds every slot empty.
    public void Process()
    {
        bool any = false;
        float dt = Time.deltaTime;
        for (int slot = 0; slot < kSlots; slot++)
        {
            Walker walker = held[slot];
            if (walker == null)
                continue;
            any = true;
            holdTimers[slot] = holdTimers[slot] > 0.0f ? holdTimers[slot] - dt : 0.0f;
            if (holdTimers[slot] != 0.0f)
                continue;
            WalkerHold.Release(walker);
            Vector3 exit = exitObject.transform.position;
            walker.transform.position = new Vector3(exit.x, 0.0f, exit.z);
            Effects.Spawn(PrefabBank.PuffEffectPrefab, new Vector3(exit.x, 0.5f, exit.z));
            LightFlash.Spawn(new Vector3(exit.x, 0.3f, exit.z), new Color(0.0f, 0.0f, 1.0f), 15.0f);
            if (SoundBank.instance != null)
                SoundPlayer.Play(SoundBank.instance.teleportOut);
            Fence.ChooseExit(walker);
            held[slot] = null;
        }
        if (!any)
            busy = false;
    }

    public int GetKind()
    {
        return UnitKind.Vortex;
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

    public override void SetVisible(bool value)
    {
        visible = value;
        PieceRenderers.SetAll(entryObject, value);
    }
}
