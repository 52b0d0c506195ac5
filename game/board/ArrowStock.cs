using FenraEngine;

// The heads-up counter of the arrows left. It drives the player's touch step once a frame until the start gate
// opens, never while paused, and pulses while no arrow is left. With unlimited arrows it stays hidden.
public class ArrowStock : MonoBehaviour
{
    public const float kPulseLow = 0.2f;
    public const float kPulseHigh = 0.5f;
    public const float kGrey = 0.5f;

    public static ArrowStock instance;

    public GlyphText label;
    private Transform cached;
    public Material material;
    public bool rising = false;
    public float pulse = kPulseHigh;
    public float baseScale;

    private void Awake()
    {
        instance = this;
        useGUILayout = false;
    }

    private void Start()
    {
        if (label != null)
        {
            label.SetNumber(PlayerArrow.kLimit);
            if (Unlimited())
            {
                foreach (Component part in label.gameObject.GetComponentsInChildren(typeof(Renderer)))
                    ((Renderer)part).enabled = false;
            }
        }
        cached = transform;
        baseScale = cached.localScale.x;
        Renderer own = GetComponent<Renderer>();
        if (own != null)
            material = own.material;
    }

    private static bool Unlimited()
    {
        return LevelClock.instance != null && LevelClock.instance.unlimitedArrows;
    }

    private void Update()
    {
        LevelDirector director = LevelDirector.Instance;
        if (director.clearArrows && director.arrowCount == 0 && director.arrowsOnBoard <= 0)
            director.clearArrows = false;
        if ((LevelClock.instance != null && LevelClock.instance.gateOpened) || PauseClock.IsPaused())
            return;
        PlayerArrow.HandleTouch();
        Animate();
    }

    /// The pulse while every arrow is laid; any other count rests the counter at its base scale and half alpha.
    public void Animate()
    {
        if (Unlimited())
            return;
        if (PlayerArrow.Count() == PlayerArrow.kLimit)
        {
            float delta = Time.deltaTime;
            if (!rising)
            {
                pulse -= delta;
                if (pulse < kPulseLow)
                    rising = true;
            }
            else
            {
                pulse += delta;
                if (pulse > kPulseHigh)
                    rising = false;
            }
            Show(baseScale + pulse / 3.0f);
        }
        else if (pulse != kPulseHigh)
        {
            pulse = kPulseHigh;
            rising = false;
            Show(baseScale);
        }
    }

    private void Show(float scale)
    {
        cached.localScale = new Vector3(scale, scale, scale);
        if (material != null)
            material.SetColor(GameConstants.TintProperty, new Color(kGrey, kGrey, kGrey, pulse));
    }
}
