using FenraEngine;

// A button that is a mesh of the scene: a touch that begins on it presses it (TouchInput), and it answers with the
// button sound, its click and a short stretch along its local y. A disabled button ignores presses and shows its
// state by its highlight style. Its timing runs on the pause clock, so it works on a paused game.
public class Button3D : MonoBehaviour
{
    /// Read by click handlers from the sender: the level select takes it for the level's place on its page.
    public int index;
    public bool disabled;
    /// 0 the disabled state does not show; 1 the renderer is off while disabled; 2 the tint is dimmed.
    public int highlightStyle;
    /// 1 plays the press stretch; any other value none.
    public int pressStyle = 1;

    protected Transform cachedTransform;
    protected bool animating;
    protected bool peaked;
    protected float offset;
    protected Vector3 baseScale;

    public event ClickHandler Click;

    private const float kRiseRate = 2.0f;
    private const float kFallRate = 5.0f;
    private const float kPeak = 0.3f;

    public void AddClick(ClickHandler handler)
    {
        Click += handler;
    }

    public void RemoveClick(ClickHandler handler)
    {
        Click -= handler;
    }

    /// Acts only in the frame its touch began, so a finger slid onto the button does not press it.
    public virtual void Press()
    {
        if (disabled || Click == null || !TouchInput.touchBegan)
            return;
        PlayPressSound();
        Click(this);
        animating = true;
    }

    protected static void PlayPressSound()
    {
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.buttonPress);
    }

    public virtual void Update()
    {
        if (pressStyle == 1)
            Animate();
        ApplyHighlight();
    }

    public virtual void Start()
    {
        baseScale = cachedTransform.localScale;
        ApplyHighlight();
    }

    public virtual void Awake()
    {
        useGUILayout = false;
        cachedTransform = transform;
    }

    /// The stretch: up by 2 per second past 0.3, then down by 5 per second, landing exactly on the base scale.
    public void Animate()
    {
        if (!animating)
            return;
        float delta = PauseClock.DeltaTime();
        if (!peaked)
        {
            offset += kRiseRate * delta;
            if (offset > kPeak)
                peaked = true;
        }
        else
        {
            offset -= kFallRate * delta;
            if (offset <= 0.0f)
            {
                animating = false;
                peaked = false;
                offset = 0.0f;
            }
        }
        cachedTransform.localScale = new Vector3(baseScale.x, baseScale.y + offset, baseScale.z);
    }

    public void ApplyHighlight()
    {
        Renderer shown = renderer;
        if (shown == null)
            return;
        if (highlightStyle == 1)
        {
            if (disabled && shown.enabled)
                shown.enabled = false;
            else if (!disabled && !shown.enabled)
                shown.enabled = true;
        }
        else if (highlightStyle == 2)
        {
            Material material = shown.material;
            float alpha = material.GetColor(GameConstants.TintProperty).a;
            float grey = GameConstants.ButtonGrey;
            if (disabled && alpha >= GameConstants.EnabledAlpha)
                material.SetColor(GameConstants.TintProperty, new Color(grey, grey, grey, GameConstants.DisabledAlpha));
            else if (!disabled && alpha <= GameConstants.EnabledAlpha)
                material.SetColor(GameConstants.TintProperty, new Color(grey, grey, grey, GameConstants.EnabledAlpha));
        }
    }
}
