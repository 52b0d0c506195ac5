using FenraEngine;

// A piece on a closed cell that fires a rolling hazard every `interval` seconds while it is live, out along its own
// -X axis. Unless its heading is fixed it turns a quarter after each shot, so it fires the four ways in turn; the
// shot timer stands still while it turns.
public class HazardLauncher : PoppablePiece, IUnit
{
    /// Seconds after a shot before the quarter turn begins.
    public const float kTurnDelay = 0.5f;
    /// The turn eases at this rate and ends within kTurnSnap degrees of the heading.
    public const float kTurnRate = 5.0f;
    public const float kTurnSnap = 1.0f;
    /// Where the muzzle effect stands from the launcher, in its own axes: half a cell out and a little down.
    public const float kMuzzleOut = -0.5f;
    public const float kMuzzleDown = -0.15f;

    private Transform cachedTransform;
    /// Shots since the last turn.
    public int launchCount;
    /// Seconds toward the next shot.
    public float launchTimer;
    /// The yaw the launcher turns to, set in the level: 0, 90, 180 or 270.
    public float heading;
    /// Seconds since the last shot, before turning.
    public float turnTimer;
    public bool turning;
    /// Extra wait before the first shot, set in the level.
    public float startDelay;
    public float interval = 1.5f;
    /// Never turns.
    public bool fixedHeading;
    public int cellX;
    public int cellZ;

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
        cachedTransform.position = new Vector3(cellX, 0.0f, cellZ);
        Board.Instance.RegisterUnit(cellX, cellZ, this);
        Fence.CloseCell(cellX, cellZ);
        // The first shot comes startDelay + interval after the launcher goes live.
        launchTimer -= startDelay;
        baseScale = cachedTransform.localScale;
    }

    private Transform Cached()
    {
        if (cachedTransform == null)
            cachedTransform = transform;
        return cachedTransform;
    }

    private void Update()
    {
        if (!solid)
            return;
        Launch();
        if (!fixedHeading)
            Turn();
    }

    /// The shot timer, and the shot once it passes the interval.
    public void Launch()
    {
        if (turning)
            return;
        launchTimer += Time.deltaTime;
        if (launchTimer <= interval)
            return;
        launchCount += 1;
        launchTimer = 0.0f;
        Transform own = Cached();
        GameObject muzzle = Effects.Spawn(PrefabBank.LauncherEffectPrefab, own.position, own.rotation);
        if (muzzle != null)
        {
            muzzle.transform.Translate(new Vector3(kMuzzleOut, 0.0f, 0.0f));
            muzzle.transform.Translate(new Vector3(0.0f, kMuzzleDown, 0.0f));
        }
        RollingHazard.Launch(own.position, own.localRotation);
        if (animation != null)
            animation.Play();
    }

    /// Half a second after a shot, a quarter turn toward the next heading; the yaw eases there and then snaps.
    public void Turn()
    {
        if (fixedHeading)
            return;
        float dt = Time.deltaTime;
        if (!turning && launchCount >= 1)
        {
            turnTimer += dt;
            if (turnTimer > kTurnDelay)
            {
                turning = true;
                heading = heading < 270.0f ? heading + 90.0f : 0.0f;
                launchCount = 0;
                turnTimer = 0.0f;
            }
        }
        if (!turning)
            return;
        Transform own = Cached();
        Vector3 angles = own.eulerAngles;
        float yaw = Mathf.LerpAngle(angles.y, heading, kTurnRate * dt);
        own.eulerAngles = new Vector3(angles.x, yaw, angles.z);
        // Compared the short way round: a yaw read back as 0 is on a heading of 0 (not 360 away from it).
        if (Mathf.Abs(Mathf.DeltaAngle(own.eulerAngles.y, heading)) <= kTurnSnap)
        {
            own.eulerAngles = new Vector3(angles.x, heading, angles.z);
            turning = false;
        }
    }

    public int GetKind()
    {
        return UnitKind.HazardLauncher;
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
        return 2;
    }

    public override void SetVisible(bool value)
    {
        visible = value;
        PieceRenderers.SetAll(gameObject, value);
    }
}
