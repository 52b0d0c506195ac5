using FenraEngine;

// Moves the level camera, after every Update of the frame: short zoom, pan and roll effects that ease back to rest
// on their own, and in the board's follow mode a drift after the tracked walker. All of it runs on scaled time, so
// the rig holds still while the game is paused. A new request replaces the running effect of its kind.
public class CameraRig : MonoBehaviour
{
    public static CameraRig instance;

    /// The camera sound plays at most this often for zooms, in seconds of real time.
    public const float kZoomSoundInterval = 0.2f;
    /// Below this an effect is at rest.
    public const float kRest = 0.02f;

    public float zoomSpeed;
    public bool zooming;
    /// Degrees about the camera's forward axis.
    public float roll;
    public bool rolling;
    public Vector3 startPosition;
    public float panX;
    public float panZ;
    public bool panning;

    private Transform cached;

    /// Moves the camera along its view by a speed that halves in about 0.35 s: speed / 2 units in all.
    public static void Zoom(float speed)
    {
        if (speed != 0.0f)
            SoundPlayer.PlayThrottled(CameraSound(), kZoomSoundInterval);
        if (instance == null)
            return;
        instance.zoomSpeed = speed;
        instance.zooming = true;
    }

    public static void Pan(float x, float z)
    {
        SoundPlayer.Play(CameraSound());
        if (instance == null)
            return;
        instance.panX = x;
        instance.panZ = z;
        instance.panning = true;
    }

    /// Rolls the target by a random angle within ± amplitude × the frame time; the rig then eases the roll back.
    public static void Shake(Component target, float amplitude)
    {
        float value = Random.Range(-amplitude, amplitude) * Time.deltaTime;
        if (instance != null)
        {
            instance.rolling = true;
            instance.roll = value;
        }
        if (target == null)
            return;
        Vector3 angles = target.transform.eulerAngles;
        target.transform.eulerAngles = new Vector3(angles.x, angles.y, value);
    }

    private static AudioClip CameraSound()
    {
        return SoundBank.instance != null ? SoundBank.instance.cameraMove : null;
    }

    private void Awake()
    {
        instance = this;
        useGUILayout = false;
        cached = transform;
        startPosition = cached.position;
    }

    private void LateUpdate()
    {
        float dt = Time.deltaTime;
        if (zooming)
        {
            zoomSpeed = Mathf.Lerp(zoomSpeed, 0.0f, 2.0f * dt);
            if (Mathf.Abs(zoomSpeed) < kRest)
                zooming = false;
            else
                cached.position = cached.position + cached.forward * zoomSpeed * dt;
        }
        if (panning)
        {
            panX = Mathf.Lerp(panX, 0.0f, 2.0f * dt);
            panZ = Mathf.Lerp(panZ, 0.0f, 2.0f * dt);
            if (Mathf.Abs(panX) < kRest && Mathf.Abs(panZ) < kRest)
                panning = false;
            cached.position = cached.position + new Vector3(panX * dt, 0.0f, panZ * dt);
        }
        if (rolling)
        {
            roll = Mathf.Lerp(roll, 0.0f, 2.0f * dt);
            if (Mathf.Abs(roll) < kRest)
            {
                rolling = false;
                roll = 0.0f;
            }
            Vector3 angles = cached.eulerAngles;
            cached.eulerAngles = new Vector3(angles.x, angles.y, roll);
        }
        Follow(dt);
    }

    private void Follow(float dt)
    {
        LevelClock clock = LevelClock.instance;
        if (clock == null || !clock.followTrackedWalker)
            return;
        LevelDirector director = LevelDirector.Instance;
        if (director.trackedWalker == null)
            return;
        Vector3 goal = startPosition + (director.trackedWalker.position - director.spawnPoint);
        cached.position = Vector3.Lerp(cached.position, goal, dt);
    }
}
