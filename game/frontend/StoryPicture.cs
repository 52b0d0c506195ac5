using FenraEngine;

// One picture of a story: hidden until the story shows it, then it fades in to the tinted materials' neutral
// strength over a second, may drift, grow and flip between two meshes for the times it is given, and may fade
// out again once it has been shown for its showDuration.
public class StoryPicture : MonoBehaviour
{
    public Mesh meshA;
    public Mesh meshB;

    private Transform cachedTransform;
    private MeshFilter meshFilter;
    private Material material;

    public float showDuration = 2.0f;
    /// The random time between mesh flips lies in this range; no flips when the minimum is 0 or less.
    public float swapIntervalMin;
    public float swapIntervalMax;
    /// Units a second, for driftTime seconds.
    public Vector3 driftVelocity;
    public float driftTime;
    /// Scale units a second on each axis, for growTime seconds.
    public float growRate;
    public float growTime;
    public bool fadeOutAfterShow;

    public float swapTimer;
    public float pictureAlpha;
    public float shownTime;
    public bool showingMeshB;
    public bool shown;
    public bool fadingIn;

    private void Awake()
    {
        useGUILayout = false;
        Cache();
    }

    private void Start()
    {
        SetShown(false);
        swapTimer = Random.Range(swapIntervalMin, swapIntervalMax);
        Cache();
    }

    private void Cache()
    {
        cachedTransform = transform;
        meshFilter = GetComponent(typeof(MeshFilter)) as MeshFilter;
        Renderer shownRenderer = renderer;
        material = shownRenderer != null ? shownRenderer.material : null;
    }

    public void SetShown(bool show)
    {
        Renderer shownRenderer = renderer;
        if (shownRenderer != null)
            shownRenderer.enabled = show;
        shown = show;
        if (!show)
            return;
        pictureAlpha = 0.0f;
        ApplyAlpha();
        fadingIn = true;
    }

    private void Update()
    {
        if (!shown)
            return;
        float delta = Time.deltaTime;
        if (fadingIn)
        {
            pictureAlpha = Mathf.Min(pictureAlpha + delta / 2.0f, GameConstants.GlyphGrey);
            ApplyAlpha();
            if (pictureAlpha >= GameConstants.GlyphGrey)
                fadingIn = false;
        }
        if (driftTime > 0.0f)
        {
            driftTime -= delta;
            cachedTransform.position = cachedTransform.position + driftVelocity * delta;
        }
        if (swapIntervalMin > 0.0f)
            Flip(delta);
        if (growTime > 0.0f)
        {
            growTime -= delta;
            float growth = growRate * delta;
            cachedTransform.localScale = cachedTransform.localScale + new Vector3(growth, growth, growth);
        }
        shownTime += delta;
        if (fadeOutAfterShow && shownTime > showDuration)
        {
            pictureAlpha -= delta / 2.0f;
            if (pictureAlpha <= 0.0f)
            {
                pictureAlpha = 0.0f;
                fadeOutAfterShow = false;
            }
            ApplyAlpha();
        }
    }

    private void Flip(float delta)
    {
        swapTimer -= delta;
        if (swapTimer > 0.0f)
            return;
        showingMeshB = !showingMeshB;
        swapTimer = Random.Range(swapIntervalMin, swapIntervalMax);
        if (meshFilter != null)
            meshFilter.mesh = showingMeshB ? meshB : meshA;
    }

    private void ApplyAlpha()
    {
        if (material == null)
            return;
        float grey = GameConstants.GlyphGrey;
        material.SetColor(GameConstants.TintProperty, new Color(grey, grey, grey, pictureAlpha));
    }
}
