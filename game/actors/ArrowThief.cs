using FenraEngine;

/// One state operation of a thief, bound to it; the thief runs its current one every frame.
public delegate void ThiefState();

// A flying actor that lives in a nest on the board and meddles with the player's arrows. From its nest it sets out
// on raids of at least RaidSeconds: it circles the nest, looks for a player arrow every ScanInterval, flies to the
// one it picks, sinks onto it and locks it (the player can neither take it away nor does it turn by itself), spins
// it for two to five seconds and lets it go as soon as it points in a new direction. When the raid is over it flies
// home, the nest closes over it, and NestPause later the next raid begins. It never removes an arrow.
//
// Once its trigger plate has been pressed it is shot down: it bursts, an arrow it is spinning gets its old direction
// back, and it tumbles away upward until it is gone. It does nothing while it is not solid.
public class ArrowThief : PoppablePiece
{
    public const float FirstRaidDelay = 5.0f;
    public const float NestPause = 7.0f;
    public const float RaidSeconds = 35.0f;
    public const float ScanInterval = 3.0f;
    public const int MaxCandidates = 5;
    /// Where it circles: a point drawn within this distance of the nest on each axis.
    public const float WanderRange = 5.0f;
    public const float MinTwist = 2.0f;
    public const float MaxTwist = 5.0f;
    /// Degrees a second.
    public const float TwistRate = 750.0f;
    /// How close to a direction's yaw, in degrees, the spun arrow must be to be let go.
    public const float ReleaseTolerance = 5.0f;
    /// The cruise bob swings about BobHigh, taking it up again whenever it falls below BobLow.
    public const float BobLow = 1.0f;
    public const float BobHigh = 1.5f;
    public const float Lift = 2.0f;
    public const float MaxClimb = 1.5f;
    public const float SettleTolerance = 0.02f;
    /// It never flies lower than this but while taking off.
    public const float Floor = 0.7f;
    public const float ArrowHeight = 0.8f;
    public const float GrabHeight = 0.9f;
    public const float LandingHeight = 0.49f;
    public const float Turn = 2.0f;
    public const float MinCruise = 0.5f;
    public const float MaxCruise = 2.0f;
    public const float Acceleration = 1.0f;
    public const float Arrival = 0.3f;
    public const float WanderArrival = 1.0f;
    public const float TumbleForce = 600.0f;
    public const float TumbleSpin = 150.0f;
    public const float TumbleDrift = 1.2f;
    public const float GoneHeight = 30.0f;
    /// The last given direction when it has turned no arrow yet.
    public const int NoDirection = 4;

    public ThiefNest nest;
    public PressurePlate triggerPlate;
    public GameObject hitBurst;
    public Transform downedTrail;
    public Transform[] candidates = new Transform[MaxCandidates];
    public Transform target;
    private Transform cached;
    public PlayerArrow[] candidateArrows = new PlayerArrow[MaxCandidates];
    public PlayerArrow targetArrow;
    private ThiefState state;
    // The state operations bound once, so that switching and testing states allocates nothing in a frame.
    private ThiefState takeOff;
    private ThiefState hover;
    private ThiefState flyToArrow;
    private ThiefState startDescent;
    private ThiefState descend;
    private ThiefState twist;
    private ThiefState returnToNest;
    private ThiefState land;
    public int savedDirection;
    public int lastGivenDirection = NoDirection;
    public bool rising;
    public bool downed;
    public int targetCellX;
    public int targetCellZ;
    public float scanTimer;
    public float twistTime;
    public float twistDuration;
    public float raidTimer;
    public float nestCountdown;
    public float wanderX;
    public float wanderZ;
    public float verticalSpeed;
    public float cruiseSpeed;

    private void Awake()
    {
        useGUILayout = false;
        takeOff = TakeOff;
        hover = Hover;
        flyToArrow = FlyToArrow;
        startDescent = StartDescent;
        descend = Descend;
        twist = Twist;
        returnToNest = ReturnToNest;
        land = Land;
    }

    private void Start()
    {
        nestCountdown = FirstRaidDelay;
        cached = transform;
        baseScale = cached.localScale;
        if (nest == null)
            Debug.LogError("The arrow thief '" + name + "' has no nest: it never sets out");
        if (triggerPlate == null)
            Debug.LogError("The arrow thief '" + name + "' has no trigger plate: nothing shoots it down");
    }

    /// The state it runs now; null before the first take-off.
    public ThiefState State
    {
        get { return state; }
    }

    /// Whether the current state is that operation of this thief.
    public bool IsIn(ThiefState operation)
    {
        return state != null && state == operation;
    }

    private void Update()
    {
        if (!solid)
            return;
        UpdateRaidTimer();
        UpdateDowned();
        if (downed)
            return;
        UpdateNestCountdown();
        if (state != null)
            state();
    }

    // [SECTION] Timers

    /// A raid ends only in hover, at the first hover frame after its time is up.
    public void UpdateRaidTimer()
    {
        if (raidTimer > 0.0f)
            raidTimer -= Time.deltaTime;
        if (state == hover && raidTimer <= 0.0f)
            state = returnToNest;
    }

    /// The closed nest keeps it in for its countdown, then opens for the next raid.
    public void UpdateNestCountdown()
    {
        if (nest == null || !nest.IsClosed())
            return;
        nestCountdown -= Time.deltaTime;
        if (nestCountdown > 0.0f)
            return;
        nest.Open();
        state = takeOff;
        raidTimer = RaidSeconds;
        nestCountdown = NestPause;
    }

    // [SECTION] Shot down

    /// From the frame its plate is found pressed it only tumbles upward, until it is destroyed high above.
    public void UpdateDowned()
    {
        float dt = Time.deltaTime;
        if (!downed && triggerPlate != null && triggerPlate.IsTriggered())
        {
            downed = true;
            Vector3 at = cached.position;
            Effects.Spawn(hitBurst, at);
            if (downedTrail != null)
            {
                GameObject trail = Effects.Spawn(downedTrail.gameObject, at);
                if (trail != null)
                {
                    trail.transform.parent = cached;
                    trail.transform.localPosition = Vector3.zero;
                }
            }
            if (state == twist && targetArrow != null && targetArrow.IsLocked())
                LetGo(savedDirection);
        }
        if (!downed)
            return;
        Rigidbody body = GetComponent<Rigidbody>();
        if (body == null)
            body = gameObject.AddComponent<Rigidbody>();
        body.AddForce(cached.up * TumbleForce * dt);
        cached.eulerAngles = new Vector3(0.0f, cached.eulerAngles.y + TumbleSpin * dt, 0.0f);
        cached.position += cached.forward * TumbleDrift * dt;
        if (cached.position.y > GoneHeight)
            Destroy(gameObject);
    }

    // [SECTION] Flight

    /// The cruise bob: up and down about BobHigh.
    public void Bob()
    {
        UpdateHeight(0.0f);
    }

    /// Settles at height h, or bobs for h = 0; the vertical speed changes by Lift a second per second. Only a
    /// take-off may go below Floor.
    public void UpdateHeight(float h)
    {
        float dt = Time.deltaTime;
        float y = cached.position.y;
        if (h == 0.0f)
        {
            if (y < BobLow && !rising)
            {
                verticalSpeed += Lift * dt;
                rising = true;
            }
            if (y > BobHigh && rising)
                rising = false;
            if (y < BobHigh && !rising)
                rising = true;
            verticalSpeed += rising ? Lift * dt : -Lift * dt;
            Climb(dt);
        }
        else if (Mathf.Abs(y - h) > SettleTolerance)
        {
            verticalSpeed += y > h ? -Lift * dt : Lift * dt;
            Climb(dt);
        }
        else if (verticalSpeed != 0.0f)
        {
            verticalSpeed = 0.0f;
            rising = true;
        }
        Vector3 position = cached.position;
        if (state != takeOff && position.y < Floor)
            cached.position = new Vector3(position.x, Floor, position.z);
    }

    private void Climb(float dt)
    {
        verticalSpeed = Mathf.Clamp(verticalSpeed, -MaxClimb, MaxClimb);
        cached.position += cached.up * verticalSpeed * dt;
    }

    /// Turns toward the ground point and flies on, slowing near it and speeding up on long legs.
    public void FlyToward(float x, float z)
    {
        float dt = Time.deltaTime;
        Vector3 position = cached.position;
        Vector3 heading = new Vector3(x - position.x, 0.0f, z - position.z);
        // Right over the point there is no way to face; it keeps its heading.
        if (heading.sqrMagnitude > 0.0f)
            cached.rotation = Quaternion.Slerp(cached.rotation, Quaternion.LookRotation(heading), Turn * dt);
        float d = LevelDirector.Distance2(position.x, position.z, x, z);
        if (cruiseSpeed < d)
            cruiseSpeed += Acceleration * dt;
        if (d < cruiseSpeed)
            cruiseSpeed -= Acceleration * dt;
        cruiseSpeed = Mathf.Clamp(cruiseSpeed, MinCruise, MaxCruise);
        cached.position += cached.forward * cruiseSpeed * dt;
    }

    /// Glides over the ground point without turning.
    public void MoveTo(float x, float z)
    {
        Vector3 position = cached.position;
        cached.position = position + (new Vector3(x, position.y, z) - position) * Time.deltaTime;
    }

    // [SECTION] States

    public void TakeOff()
    {
        Bob();
        if (cached.position.y >= BobLow)
            state = hover;
    }

    /// Circles the nest and looks for an arrow every ScanInterval.
    public void Hover()
    {
        Bob();
        if (target != null)
            return;
        if (wanderX == 0.0f && wanderZ == 0.0f)
            ChooseWanderPoint();
        FlyToward(wanderX, wanderZ);
        Vector3 position = cached.position;
        if (LevelDirector.Distance2(position.x, position.z, wanderX, wanderZ) < WanderArrival)
            ChooseWanderPoint();
        if (scanTimer < ScanInterval)
        {
            scanTimer += Time.deltaTime;
            return;
        }
        ScanArrows();
        scanTimer = 0.0f;
        if (target != null)
            state = flyToArrow;
    }

    private void ChooseWanderPoint()
    {
        Vector3 home = nest != null ? nest.transform.position : cached.position;
        wanderX = Random.Range(home.x - WanderRange, home.x + WanderRange);
        wanderZ = Random.Range(home.z - WanderRange, home.z + WanderRange);
    }

    public void FlyToArrow()
    {
        Bob();
        if (!CellHoldsArrow())
        {
            ResetToHover();
            return;
        }
        FlyToward(targetCellX, targetCellZ);
        Vector3 position = cached.position;
        if (LevelDirector.Distance2(position.x, position.z, targetCellX, targetCellZ) < Arrival)
            state = startDescent;
    }

    public void StartDescent()
    {
        Bob();
        PlayClip(GameConstants.ThiefDescendClip);
        state = descend;
        MoveTo(targetCellX, targetCellZ);
    }

    /// Sinks onto the arrow and takes hold of it once the descent has played out.
    public void Descend()
    {
        UpdateHeight(ArrowHeight);
        if (CellHoldsTarget())
        {
            if (!AnimationPlaying() && cached.position.y <= GrabHeight)
            {
                PlayClip(GameConstants.ThiefGrabClip);
                targetArrow.SetLocked(true);
                twistTime = 0.0f;
                twistDuration = Random.Range(MinTwist, MaxTwist);
                savedDirection = targetArrow.GetDirection();
                state = twist;
            }
        }
        else
            GiveUp();
        MoveTo(targetCellX, targetCellZ);
    }

    /// Spins the held arrow and, once its time is over, tries to let it go.
    public void Twist()
    {
        UpdateHeight(ArrowHeight);
        if (CellHoldsTarget())
        {
            Vector3 turned = target.eulerAngles;
            target.eulerAngles = new Vector3(0.0f, turned.y - TwistRate * Time.deltaTime, 0.0f);
            twistTime += Time.deltaTime;
            if (twistDuration < twistTime)
                Release();
        }
        else
            GiveUp();
        MoveTo(targetCellX, targetCellZ);
    }

    public void ReturnToNest()
    {
        Bob();
        if (nest == null)
            return;
        Vector3 home = nest.transform.position;
        FlyToward(home.x, home.z);
        Vector3 position = cached.position;
        if (LevelDirector.Distance2(position.x, position.z, home.x, home.z) < Arrival)
            state = land;
    }

    /// Sinks toward the nest and levels out; the nest shuts over it once it is low enough, and it stays here until
    /// the nest's countdown starts the next raid.
    public void Land()
    {
        UpdateHeight(LandingHeight);
        cached.rotation = Quaternion.Slerp(cached.rotation, Quaternion.identity, Turn * Time.deltaTime);
        if (nest == null)
            return;
        if (cached.position.y < BobHigh)
            nest.Close();
        Vector3 home = nest.transform.position;
        MoveTo(home.x, home.z);
    }

    // [SECTION] Arrows

    /// Lets the spun arrow go when its shown yaw is within ReleaseTolerance of a direction other than the one it
    /// had; otherwise the spin goes on. Yaws are compared as the engine reports them, 0 to 360, without wrapping.
    public void Release()
    {
        float yaw = target.eulerAngles.y;
        int given = NoDirection;
        for (int d = 0; d < 4; d++)
        {
            if (d != savedDirection && Mathf.Abs(yaw - 90.0f * d) < ReleaseTolerance)
                given = d;
        }
        if (given == NoDirection)
            return;
        LetGo(given);
        lastGivenDirection = given;
        target = null;
        PlayClip(GameConstants.ThiefFlyClip);
        state = hover;
    }

    /// Unlocks the held arrow pointing in direction d. It swings from the yaw it is shown at, which the spin wrote.
    private void LetGo(int d)
    {
        targetArrow.SetDirection(d);
        targetArrow.SetLocked(false);
        if (target != null)
            targetArrow.currentYaw = target.eulerAngles.y;
    }

    /// Picks one of the first MaxCandidates player arrows in the board's order, passing over the arrow it turned
    /// last while that still points the way it left it. With none, no target.
    public void ScanArrows()
    {
        int found = 0;
        for (int i = 0; i < MaxCandidates; i++)
        {
            candidates[i] = null;
            candidateArrows[i] = null;
        }
        foreach (IUnit unit in Board.Instance.units.Values())
        {
            if (found == MaxCandidates)
                break;
            PlayerArrow arrow = unit as PlayerArrow;
            if (arrow == null || unit.GetKind() != UnitKind.PlayerArrow)
                continue;
            Vector3 position = arrow.transform.position;
            if (Mathf.RoundToInt(position.x) == targetCellX && Mathf.RoundToInt(position.z) == targetCellZ &&
                arrow.GetDirection() == lastGivenDirection)
                continue;
            candidateArrows[found] = arrow;
            candidates[found] = arrow.transform;
            found++;
        }
        if (found == 0)
            return;
        int pick = Random.Range(0, found);
        target = candidates[pick];
        targetArrow = candidateArrows[pick];
        targetCellX = Mathf.RoundToInt(target.position.x);
        targetCellZ = Mathf.RoundToInt(target.position.z);
    }

    /// Forgets the target and the direction it gave last, and circles again.
    public void ResetToHover()
    {
        target = null;
        lastGivenDirection = NoDirection;
        targetCellX = 0;
        targetCellZ = 0;
        state = hover;
    }

    /// The visited arrow went away: back to hover, flying off.
    private void GiveUp()
    {
        ResetToHover();
        PlayClip(GameConstants.ThiefFlyClip);
    }

    private bool CellHoldsArrow()
    {
        IUnit unit = Board.Instance.GetUnit(targetCellX, targetCellZ);
        return unit != null && unit.GetKind() == UnitKind.PlayerArrow;
    }

    /// The cell still holds the very arrow it picked, not one laid there since.
    private bool CellHoldsTarget()
    {
        return CellHoldsArrow() && targetArrow != null && target != null &&
               Board.Instance.GetUnit(targetCellX, targetCellZ) == (IUnit)targetArrow;
    }

    private void PlayClip(string clip)
    {
        if (animation != null)
            animation.Play(clip);
    }

    private bool AnimationPlaying()
    {
        return animation != null && animation.isPlaying;
    }

    // [SECTION] The intro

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
