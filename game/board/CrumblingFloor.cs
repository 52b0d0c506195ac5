using FenraEngine;

// A floor cell that gives way: a rescue walker stepping on it sets it shaking, and after `shakeTime` seconds it drops
// out of the floor set (a walker on it then falls, whatever its kind) and sinks away out of sight. Its cell is floor
// only while its board intro holds it solid; it registers no unit. Creatures break it at once.
public class CrumblingFloor : PoppablePiece, IBreakable
{
    /// How near a rescue walker must come to the floor's centre to set it off.
    public const float kTriggerRadius = 0.4f;
    /// Seconds of sinking before it is switched off.
    public const float kSinkTime = 1.0f;

    private Transform cachedTransform;
    public float shakeTime = 1.0f;
    public bool crumbled;
    public bool triggered;
    public bool sinking;
    /// Shaking time, then sinking time.
    public float timer;
    public Vector3 home;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        Cached();
        baseScale = cachedTransform.localScale;
        Creature.RegisterBreakable(this);
    }

    // Home is where the floor stands when first asked, which may be its intro's call before its own start.
    private Transform Cached()
    {
        if (cachedTransform == null)
        {
            cachedTransform = transform;
            home = cachedTransform.position;
        }
        return cachedTransform;
    }

    private void Update()
    {
        if (solid)
            Shake();
        Sink();
    }

    private void Shake()
    {
        if (!triggered)
        {
            Walker w = WalkerRegistry.NearestWithin(home, kTriggerRadius);
            if (w != null && w.CompareTag(GameConstants.RescueWalkerTag))
                triggered = true;
        }
        if (!triggered || crumbled)
            return;
        float dt = Time.deltaTime;
        timer += dt;
        float x = Mathf.Lerp(home.x, Random.Range(home.x - 1.0f, home.x + 1.0f), dt / 3.0f);
        float z = Mathf.Lerp(home.z, Random.Range(home.z - 1.0f, home.z + 1.0f), dt / 3.0f);
        cachedTransform.position = new Vector3(x, home.y, z);
        if (timer > shakeTime)
        {
            timer = 0.0f;
            ApplyFloor(false);
            crumbled = true;
            sinking = true;
            if (SoundBank.instance != null)
                SoundPlayer.Play(SoundBank.instance.floorCrumble);
        }
    }

    /// Down ever faster for a second after crumbling, then out of sight; the object stays.
    public void Sink()
    {
        if (!sinking)
            return;
        float dt = Time.deltaTime;
        timer += dt;
        cachedTransform.position = cachedTransform.position - new Vector3(0.0f, timer * 10.0f * dt, 0.0f);
        if (timer > kSinkTime)
        {
            PieceRenderers.SetOwn(this, false);
            sinking = false;
        }
    }

    public void ApplyFloor(bool on)
    {
        Cached();
        FloorTile.SetFloor(Board.KeyOf(home), on);
    }

    /// Gone at once, without shaking or sinking: the cell is no floor from now on.
    public void Break()
    {
        ApplyFloor(false);
        Destroy(gameObject);
    }

    public Transform GetTransform()
    {
        return Cached();
    }

    /// Solid puts the cell into the floor set, even after it crumbled.
    public override void SetSolid(bool value)
    {
        solid = value;
        ApplyFloor(value);
    }

    public override int GetPopStyle()
    {
        return 3;
    }

    public override int GetPopGroup()
    {
        return 1;
    }

    /// A crumbled floor stays out of sight whatever the intro asks.
    public override void SetVisible(bool value)
    {
        if (crumbled)
            return;
        visible = value;
        PieceRenderers.SetOwn(this, value);
    }
}
