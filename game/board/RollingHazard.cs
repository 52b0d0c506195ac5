using FenraEngine;

// A launcher's shot: it rolls along its own -X axis at 5 units a second, a little above the board, and explodes on
// the first rescue walker it can take, on reaching a blocked edge, or after two seconds. It is no board piece: it
// moves in world space, crosses holes and leaves the board freely.
public class RollingHazard : MonoBehaviour
{
    public const float kHeight = 0.2f;
    public const float kSpeed = 5.0f;
    public const float kLifetime = 2.0f;
    /// How near a walker must be to be hit.
    public const float kReach = 0.5f;
    /// It explodes once less than this is left to a blocked edge ahead.
    public const float kEdgeMargin = 0.2f;
    /// The flash where a walker is caught.
    public const float kFlashHeight = 0.3f;
    public const float kFlashRange = 15.0f;

    private Transform cachedTransform;
    /// The walker found by the last search.
    public Walker victim;
    /// Seconds since launch.
    public float age;
    /// The cell where a blocked exit was first met.
    public int blockedCellX;
    public int blockedCellZ;
    public bool blockedSeen;
    /// The grid direction of travel, set at launch from the yaw.
    public int direction = Direction.MinusX;

    private bool exploded;

    private void Awake()
    {
        useGUILayout = false;
    }

    private Transform Cached()
    {
        if (cachedTransform == null)
            cachedTransform = transform;
        return cachedTransform;
    }

    /// A new hazard at (p.x, kHeight, p.z) turned by q, or null when the scene's bank has none.
    public static RollingHazard Launch(Vector3 p, Quaternion q)
    {
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.hazardLaunch);
        GameObject copy = Effects.Spawn(PrefabBank.RollingHazardPrefab, new Vector3(p.x, kHeight, p.z), q);
        if (copy == null)
            return null;
        RollingHazard hazard = copy.GetComponent<RollingHazard>();
        if (hazard == null)
            hazard = copy.AddComponent<RollingHazard>();
        Transform own = hazard.Cached();
        own.position = new Vector3(p.x, kHeight, p.z);
        own.rotation = q;
        // The yaw reads back in [0, 360): one just under 360 rounds to 360, which is the heading 0.
        int yaw = Mathf.RoundToInt(own.eulerAngles.y) % 360;
        int travel = DirectionOfYaw(yaw);
        if (travel != Direction.None)
            hazard.direction = travel;
        return hazard;
    }

    /// The grid direction of travel along -X at a whole yaw; None for a yaw that is no quarter turn.
    public static int DirectionOfYaw(int yaw)
    {
        switch (yaw)
        {
        case 0:
            return Direction.MinusX;
        case 90:
            return Direction.PlusZ;
        case 180:
            return Direction.PlusX;
        case 270:
            return Direction.MinusZ;
        default:
            return Direction.None;
        }
    }

    private void Update()
    {
        Move();
    }

    public void Move()
    {
        if (exploded)
            return;
        Transform own = Cached();
        float dt = Time.deltaTime;
        own.position = own.position - own.right * (kSpeed * dt);
        HitWalker();
        if (!exploded)
            CheckBlocked();
        age += dt;
        if (!exploded && age > kLifetime)
            Explode();
    }

    /// Takes the first registered walker within reach when it is a rescue walker that may be removed; any other
    /// walker there shields it, and the hazard rolls on.
    public void HitWalker()
    {
        victim = WalkerRegistry.NearestWithin(Cached().position, kReach);
        if (victim == null || !victim.CompareTag(GameConstants.RescueWalkerTag))
            return;
        Vector3 p = victim.Position();
        if (!victim.Remove())
            return;
        LightFlash.Spawn(new Vector3(p.x, kFlashHeight, p.z), new Color(0.0f, 0.0f, 1.0f), kFlashRange);
        if (PrefabBank.instance != null)
            Effects.Spawn(PrefabBank.instance.catchEffect, p);
        if (SoundBank.instance != null)
            SoundPlayer.PlayRandom(SoundBank.instance.hazardHits);
        Explode();
    }

    /// Explodes once less than kEdgeMargin is left to a wall or closed cell ahead on its cell.
    public void CheckBlocked()
    {
        Vector3 position = Cached().position;
        int cx = Mathf.RoundToInt(position.x);
        int cz = Mathf.RoundToInt(position.z);
        if (direction < 0 || direction > 3 || !Fence.IsExitBlocked(cx, cz, direction))
            return;
        if (!blockedSeen)
        {
            blockedCellX = cx;
            blockedCellZ = cz;
            blockedSeen = true;
        }
        if (DistanceToEdge(position, cx, cz, direction) < kEdgeMargin)
            Explode();
    }

    /// What is left to the edge of cell (cx, cz) in direction d from the position.
    public static float DistanceToEdge(Vector3 position, int cx, int cz, int d)
    {
        switch (d)
        {
        case Direction.MinusZ:
            return position.z + 0.5f - cz;
        case Direction.PlusZ:
            return cz - (position.z - 0.5f);
        case Direction.MinusX:
            return position.x + 0.5f - cx;
        default:
            return cx - (position.x - 0.5f);
        }
    }

    public void Explode()
    {
        if (exploded)
            return;
        exploded = true;
        Effects.Spawn(PrefabBank.ExplosionEffectPrefab, Cached().position);
        Destroy(gameObject);
    }

    public bool IsExploded()
    {
        return exploded;
    }
}
