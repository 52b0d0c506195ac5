using FenraEngine;

// A pad that catches one rescue walker for 1000 points and holds it until a stage or board intro watching it asks
// for a release. Released, it leaves the board and the screen at once, keeps its walker standing a few seconds
// more, then lets it go, restarts a stopped level clock and removes itself.
public class BonusPickup : MonoBehaviour, IUnit, IEnterable
{
    public const float kPresenceRadius = 0.45f;
    public const int kPoints = 1000;
    public const float kEffectHeight = 0.3f;

    public GameObject visualPrefab;
    public GameObject visual;
    private Transform cached;
    public RescueWalker held;
    public Walker nearest;
    public int cellX;
    public int cellZ;
    public bool holding;
    public bool released;
    public bool releaseRequested;
    public float releaseDelay = 3.0f;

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
        PlayerArrow.RemoveAt(cellX, cellZ);
        Board.Instance.RegisterUnit(cellX, cellZ, this);
        visual = Effects.Spawn(visualPrefab, cached.position);
    }

    public int GetKind()
    {
        return UnitKind.BonusPickup;
    }

    public void OnEnter(GridMover mover)
    {
        RescueWalker walker = mover as RescueWalker;
        if (holding || releaseRequested || walker == null)
            return;
        held = walker;
        walker.SetHeld(true);
        SetHolding(true);
        ScoreCounter.AddPoints(kPoints, cached.position);
    }

    public void SetHolding(bool v)
    {
        holding = v;
        if (!v)
        {
            held = null;
            return;
        }
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.pickupHold);
        Vector3 position = cached.position;
        Effects.Spawn(PrefabBank.PuffEffectPrefab, new Vector3(position.x, kEffectHeight, position.z));
    }

    public RescueWalker GetHeld()
    {
        return held;
    }

    private void Update()
    {
        if (released)
        {
            releaseDelay -= Time.deltaTime;
            if (releaseDelay > 0.0f)
                return;
            if (held != null)
                held.SetHeld(false);
            Destroy(gameObject);
            if (LevelClock.instance != null && LevelClock.instance.clockStopped)
                LevelClock.instance.clockStopped = false;
            return;
        }
        if (holding && releaseRequested)
            released = true;
        if (releaseRequested && visual != null)
        {
            Board.Instance.UnregisterUnit(cellX, cellZ);
            Destroy(visual);
            visual = null;
        }
        if (holding && !released)
        {
            nearest = WalkerRegistry.NearestWithin(cached.position, kPresenceRadius);
            if (nearest == null || nearest.tag != GameConstants.RescueWalkerTag)
                SetHolding(false);
        }
    }
}
