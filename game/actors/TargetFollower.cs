using FenraEngine;

// A spinning marker that, in the level's follow mode, starts over the spawn point and eases toward the tracked
// walker.
public class TargetFollower : MonoBehaviour
{
    private Transform cached;
    /// Degrees a second about the vertical axis.
    public float spinSpeed = 0.5f;

    private void Awake()
    {
        useGUILayout = false;
    }

    private static bool FollowMode()
    {
        return LevelClock.instance != null && LevelClock.instance.followTrackedWalker;
    }

    private void Start()
    {
        cached = transform;
        if (!FollowMode())
            return;
        Vector3 spawn = LevelDirector.Instance.spawnPoint;
        cached.position = new Vector3(spawn.x, cached.position.y, spawn.z);
    }

    private void Update()
    {
        cached.eulerAngles = cached.eulerAngles + new Vector3(0.0f, spinSpeed * Time.deltaTime, 0.0f);
        Transform tracked = LevelDirector.Instance.trackedWalker;
        if (!FollowMode() || tracked == null)
            return;
        Vector3 own = cached.position;
        Vector3 goal = new Vector3(tracked.position.x, own.y, tracked.position.z);
        cached.position = Vector3.Lerp(own, goal, Time.deltaTime);
    }
}
