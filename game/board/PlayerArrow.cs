using FenraEngine;

// An arrow the player lays on a free floor cell. It turns a walker that reaches its cell its way, when that exit is
// open. The class-level operations are the player's touch step: a press on a free floor cell lays an arrow, a tap
// released on an arrow's cell takes it away, and a drag out of the touched arrow's cell turns it.
//
// Only arrows laid by PlaceAt count against the stock: removing one that came with the level leaves the count
// alone, so the count stays between 0 and the limit.
public class PlayerArrow : MonoBehaviour, IUnit, IEnterable
{
    public const int kLimit = 5;
    /// Arrows and their effects lie just above the floor.
    public const float kHeight = 0.02f;
    public const float kTurnRate = 10.0f;
    /// The swipe bands, in radians from +Z towards +X.
    public const float kNarrowBand = 0.75f;
    public const float kWideBand = 2.25f;

    private Transform cached;
    public int cellX;
    public int cellZ;
    public float targetYaw;
    public float currentYaw;
    public bool locked = false;
    public int direction;
    public float followRange = 15.0f;
    /// Laid by PlaceAt, so counted in the stock.
    public bool laid = false;
    private bool onBoard;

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
        cached.position = new Vector3(cellX, position.y, cellZ);
        currentYaw = cached.eulerAngles.y;
        Board board = Board.Instance;
        board.RegisterUnit(cellX, cellZ, this);
        onBoard = board.GetUnit(cellX, cellZ) == (IUnit)this;
        if (onBoard)
            LevelDirector.Instance.arrowsOnBoard += 1;
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.arrowPlaced);
    }

    private void Update()
    {
        if (!locked)
        {
            targetYaw = 90.0f * direction;
            currentYaw = Mathf.LerpAngle(currentYaw, targetYaw, kTurnRate * Time.deltaTime);
            cached.rotation = Quaternion.Euler(0.0f, currentYaw, 0.0f);
        }
        if (!FloorTile.IsFloor(cellX, cellZ))
            RemoveSelf();
        LevelClock clock = LevelClock.instance;
        LevelDirector director = LevelDirector.Instance;
        Transform tracked = director.trackedWalker;
        if (clock != null && clock.followTrackedWalker && tracked != null &&
            Vector3.Distance(tracked.position, cached.position) > followRange)
            RemoveSelf();
        if (director.clearArrows)
        {
            RemoveSelf();
            if (director.arrowsOnBoard <= 0)
                director.clearArrows = false;
        }
    }

    // [SECTION] The touch step

    /// The touch step of one frame: a press, then a release, then a drag, each on the flags of the frame.
    public static void HandleTouch()
    {
        LevelDirector director = LevelDirector.Instance;
        Board board = Board.Instance;
        if (TouchInput.Pressed())
        {
            int x = TouchInput.HitCellX();
            int z = TouchInput.HitCellZ();
            director.touchCellX = x;
            director.touchCellZ = z;
            if (board.GetUnit(x, z) == null)
            {
                PlaceAt(x, z);
                director.placedThisTouch = true;
            }
        }
        if (TouchInput.Ended())
        {
            int x = TouchInput.HitCellX();
            int z = TouchInput.HitCellZ();
            PlayerArrow arrow = board.GetUnit(x, z) as PlayerArrow;
            if (!director.placedThisTouch && x == director.touchCellX && z == director.touchCellZ &&
                arrow != null && !arrow.locked)
            {
                RemoveAt(x, z);
                if (SoundBank.instance != null)
                    SoundPlayer.Play(SoundBank.instance.arrowRemoved);
            }
            director.placedThisTouch = false;
        }
        if (TouchInput.Moved())
            SwipeDirection();
    }

    private static bool Unlimited()
    {
        return LevelClock.instance != null && LevelClock.instance.unlimitedArrows;
    }

    /// Lays an arrow on a free floor cell; at the limit only the refusal sounds.
    public static void PlaceAt(int x, int z)
    {
        if (!Unlimited() && Count() >= kLimit)
        {
            if (SoundBank.instance != null)
                SoundPlayer.Play(SoundBank.instance.arrowRefused);
            return;
        }
        if (!FloorTile.IsFloor(x, z) || Board.Instance.GetUnit(x, z) != null)
            return;
        Vector3 at = new Vector3(x, kHeight, z);
        GameObject made = Effects.Spawn(PrefabBank.PlayerArrowPrefab, at);
        PlayerArrow arrow = made != null ? made.GetComponent<PlayerArrow>() : null;
        if (arrow == null)
        {
            Debug.LogError("The prefab bank's player arrow carries no PlayerArrow: no arrow laid");
            if (made != null)
                Destroy(made);
            return;
        }
        arrow.laid = true;
        Effects.Spawn(PrefabBank.ArrowPlacedEffectPrefab, at);
        SetCount(Count() + 1);
    }

    /// Takes the player arrow off the cell, locked or not; a cell without one is left alone.
    public static void RemoveAt(int x, int z)
    {
        Board board = Board.Instance;
        PlayerArrow arrow = board.GetUnit(x, z) as PlayerArrow;
        if (arrow == null)
            return;
        Effects.Spawn(PrefabBank.ArrowRemovedEffectPrefab, new Vector3(x, kHeight, z));
        Destroy(arrow.gameObject);
        board.UnregisterUnit(x, z);
        arrow.Leave();
        if (arrow.laid)
        {
            arrow.laid = false;
            SetCount(Count() - 1);
        }
    }

    /// The board entry is gone: the arrow no longer counts among those on the board.
    private void Leave()
    {
        if (!onBoard)
            return;
        onBoard = false;
        LevelDirector.Instance.arrowsOnBoard -= 1;
    }

    /// The direction a drag at the angle (radians, 0 towards +Z, π/2 towards +X) gives the arrow.
    public static int DirectionOfAngle(float angle)
    {
        if (angle > -kNarrowBand && angle < kNarrowBand)
            return Direction.PlusZ;
        if (angle >= kNarrowBand && angle < kWideBand)
            return Direction.PlusX;
        if (angle >= kWideBand || angle < -kWideBand)
            return Direction.MinusZ;
        return Direction.MinusX;
    }

    /// Turns the touched arrow toward the drag once the finger has left its cell; walls and the lock are not
    /// consulted, so a held arrow takes the direction while its shown yaw stays.
    public static void SwipeDirection()
    {
        LevelDirector director = LevelDirector.Instance;
        int tx = director.touchCellX;
        int tz = director.touchCellZ;
        PlayerArrow arrow = Board.Instance.GetUnit(tx, tz) as PlayerArrow;
        if (arrow == null)
            return;
        if (TouchInput.HitCellX() == tx && TouchInput.HitCellZ() == tz)
            return;
        Vector3 hit = TouchInput.HitPoint();
        arrow.direction = DirectionOfAngle(Mathf.Atan2(hit.x - tx, hit.z - tz));
    }

    public static int Count()
    {
        return LevelDirector.Instance.arrowCount;
    }

    /// Stores the count, kept between 0 and the limit (no upper bound with unlimited arrows), and shows what is
    /// left on the stock's label.
    public static void SetCount(int n)
    {
        bool unlimited = Unlimited();
        if (n < 0)
            n = 0;
        if (!unlimited && n > kLimit)
            n = kLimit;
        LevelDirector.Instance.arrowCount = n;
        if (!unlimited && ArrowStock.instance != null && ArrowStock.instance.label != null)
            ArrowStock.instance.label.SetNumber(kLimit - n);
    }

    // [SECTION] The piece

    public int GetKind()
    {
        return UnitKind.PlayerArrow;
    }

    /// A walker entering turns the arrow's way unless it already goes so or that exit is blocked.
    public void OnEnter(GridMover mover)
    {
        Walker walker = mover as Walker;
        if (walker == null || walker.direction == direction)
            return;
        if (Fence.IsExitBlocked(walker.CellX(), walker.CellZ(), direction))
            return;
        walker.direction = direction;
    }

    public float GetX()
    {
        return cellX;
    }

    public float GetZ()
    {
        return cellZ;
    }

    public int GetDirection()
    {
        return direction;
    }

    public void SetDirection(int d)
    {
        direction = d;
    }

    public bool IsLocked()
    {
        return locked;
    }

    public void SetLocked(bool b)
    {
        locked = b;
    }

    public void RemoveSelf()
    {
        RemoveAt(cellX, cellZ);
    }

    /// The next direction, 3 wrapping to 0.
    public void TurnNext()
    {
        direction = (direction + 1) % 4;
    }
}
