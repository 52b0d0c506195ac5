using FenraEngine;

// The base of the in-level panels: a group of buttons hung under the camera that eases in from below to the height
// it was authored at, rests there, and on Hide slides up and away and destroys itself. Timing runs on the pause
// clock, so panels move on a paused game.
public class SlidingPanel : MonoBehaviour
{
    public Button3D[] buttons;
    public int startDirection;
    public float startY = GameConstants.PanelStartY;

    /// 0 sliding in, 1 sliding out.
    protected int direction;
    protected bool moving;
    protected float targetY;
    protected Transform cachedTransform;

    public event ClickHandler Hidden;
    public event ClickHandler Closing;

    public const int kSlideIn = 0;
    public const int kSlideOut = 1;
    private const float kEaseRate = 3.0f;
    private const float kRestDistance = 0.005f;
    private const float kOutRate = 1.0f;
    private const float kGoneDistance = 0.02f;

    /// An active panel made from the (inactive) prefab at the resource path, under the main camera at its authored
    /// local pose; nothing without a main camera or without a panel behind the path.
    public static SlidingPanel Open(string resourcePath)
    {
        Camera main = Camera.main;
        if (main == null || main.transform == null)
            return null;
        GameObject prefab = Resources.Load(resourcePath) as GameObject;
        if (prefab == null)
        {
            Debug.LogError("No panel at the resource path \"" + resourcePath + "\".");
            return null;
        }
        GameObject panel = Object.Instantiate(prefab) as GameObject;
        Transform panelTransform = panel.transform;
        Vector3 localPosition = panelTransform.localPosition;
        Quaternion localRotation = panelTransform.localRotation;
        panelTransform.parent = main.transform;
        panelTransform.localPosition = localPosition;
        panelTransform.localRotation = localRotation;
        // Panel prefabs are inactive, so that they never run or draw where they lie: the copy wakes under the camera.
        panel.SetActiveRecursively(true);
        SlidingPanel sliding = panel.GetComponent(typeof(SlidingPanel)) as SlidingPanel;
        if (sliding == null)
            Object.Destroy(panel);
        return sliding;
    }

    public void AddHidden(ClickHandler handler)
    {
        Hidden += handler;
    }

    public void RemoveHidden(ClickHandler handler)
    {
        Hidden -= handler;
    }

    public void AddClosing(ClickHandler handler)
    {
        Closing += handler;
    }

    public void RemoveClosing(ClickHandler handler)
    {
        Closing -= handler;
    }

    public void Hide()
    {
        if (Closing != null)
            Closing(null);
        SlideFromHere(kSlideOut, GameConstants.PanelGoneY);
    }

    public void SetButtonsDisabled(bool disable)
    {
        if (buttons == null)
            return;
        foreach (Button3D button in buttons)
        {
            if (button != null)
                button.disabled = disable;
        }
    }

    public float DistanceToTarget()
    {
        return Mathf.Abs(cachedTransform.localPosition.y - targetY);
    }

    public bool IsIdle()
    {
        return !moving;
    }

    public void StartSlide(int slideDirection, float fromY, float toY)
    {
        targetY = toY;
        direction = slideDirection;
        moving = true;
        SetLocalY(fromY);
    }

    public void SlideFromHere(int slideDirection, float toY)
    {
        StartSlide(slideDirection, cachedTransform.localPosition.y, toY);
    }

    private void Awake()
    {
        useGUILayout = false;
        cachedTransform = transform;
    }

    /// The authored height is where the panel comes to rest.
    public virtual void Start()
    {
        cachedTransform = transform;
        StartSlide(startDirection, startY, cachedTransform.localPosition.y);
    }

    public virtual void Update()
    {
        Step();
    }

    protected void Step()
    {
        if (moving && direction == kSlideIn)
            SlideInStep();
        if (moving && direction == kSlideOut)
            SlideOutStep();
    }

    private void SlideInStep()
    {
        float y = Mathf.Lerp(cachedTransform.localPosition.y, targetY, kEaseRate * PauseClock.DeltaTime());
        SetLocalY(y);
        if (Mathf.Abs(y - targetY) < kRestDistance)
            moving = false;
    }

    /// A slow frame that overshoots the top still ends the slide.
    private void SlideOutStep()
    {
        float y = cachedTransform.localPosition.y + kOutRate * PauseClock.DeltaTime();
        SetLocalY(y);
        if (y >= GameConstants.PanelGoneY || Mathf.Abs(y - GameConstants.PanelGoneY) < kGoneDistance)
        {
            moving = false;
            Finish();
        }
    }

    private void Finish()
    {
        if (Hidden != null)
            Hidden(null);
        Object.Destroy(gameObject);
    }

    private void SetLocalY(float y)
    {
        Vector3 local = cachedTransform.localPosition;
        cachedTransform.localPosition = new Vector3(local.x, y, local.z);
    }
}
