using FenraEngine;

// The level's own controls and its end: the pause and retry buttons, the back key, the level title that fades in
// and out at the start, and the level's result. The board reports a won or lost level and the clock display the
// time running out; the menu turns the first report into exactly one result panel, 0.8 s after a win or loss and at
// once when the time is up. While a panel is open the buttons are disabled; they come back when it has slid away.
public class LevelMenu : MonoBehaviour
{
    /// The label of a scene without a level number, which shows no title.
    public const string NoTitleLabel = "000";

    public const int kNoResult = 0;
    public const int kComplete = 1;
    public const int kFailed = 2;

    private const float kResultDelay = 0.8f;
    /// The title's time runs at 1 / 2.5 of game time: in from 1.25 s, out from 3.75 s, gone at 6.25 s.
    private const float kTitlePace = 2.5f;

    public static LevelMenu instance;

    public Button3D pauseButton;
    public Button3D retryButton;
    public GlyphText title;

    public int result;
    public float resultTimer;
    /// The retry button, and with it the back key, waits this long after the level starts.
    public float retryDelay = kResultDelay;
    public bool panelOpen;
    public bool locked;
    public float titleTime;
    public bool titleActive = true;

    public void Win()
    {
        if (result == kNoResult)
            result = kComplete;
    }

    public void Lose()
    {
        if (result == kNoResult)
            result = kFailed;
    }

    /// The time-up panel, at once, unless the level already has its result or a panel is on screen.
    public void TimeUp()
    {
        if (result == kNoResult && !panelOpen)
            ShowPanel(TimeUpPanel.Open());
    }

    /// Watches the panel until it has slid away. Nothing to show changes nothing; the menu opens no second panel,
    /// so one that arrives while another is open is removed at once rather than left on screen unwatched.
    public void ShowPanel(SlidingPanel panel)
    {
        if (panel == null)
            return;
        if (panelOpen)
        {
            // Asleep first, so that it never starts: a panel's start pauses, dims and plays its jingle.
            panel.gameObject.SetActiveRecursively(false);
            Object.Destroy(panel.gameObject);
            return;
        }
        panelOpen = true;
        SetButtonsDisabled(true);
        panel.AddHidden(OnPanelHidden);
    }

    public void OnPause(MonoBehaviour sender)
    {
        if (!panelOpen)
            ShowPanel(PausePanel.Open());
    }

    public void OnRetry(MonoBehaviour sender)
    {
        if (retryButton != null)
            retryButton.disabled = true;
        SceneFader.ReloadLevel();
    }

    public void OnPanelHidden(MonoBehaviour sender)
    {
        SetButtonsDisabled(false);
        panelOpen = false;
    }

    private void SetButtonsDisabled(bool disable)
    {
        if (pauseButton != null)
            pauseButton.disabled = disable;
        if (retryButton != null)
            retryButton.disabled = disable;
    }

    private void Awake()
    {
        useGUILayout = false;
        instance = this;
    }

    private void Start()
    {
        if (retryButton != null)
        {
            retryButton.disabled = true;
            retryButton.AddClick(OnRetry);
        }
        if (pauseButton != null)
            pauseButton.AddClick(OnPause);
        if (LevelClock.instance != null && LevelClock.instance.menuLocked)
        {
            locked = true;
            Conceal(pauseButton);
            Conceal(retryButton);
        }
        string label = SceneNames.CurrentLevelLabel();
        if (label != NoTitleLabel && title != null)
        {
            title.SetText(label);
            title.SetAlpha(0.0f);
        }
        else
        {
            titleActive = false;
        }
    }

    /// Disabled and drawn only while enabled: hidden for the whole scene.
    private static void Conceal(Button3D button)
    {
        if (button == null)
            return;
        button.highlightStyle = 1;
        button.disabled = true;
    }

    private void Update()
    {
        float delta = PauseClock.DeltaTime();
        UpdateTitle();
        if (!locked)
        {
            if (retryButton != null && retryButton.disabled && retryDelay > 0.0f)
            {
                retryDelay -= delta;
                if (retryDelay <= 0.0f)
                    retryButton.disabled = false;
            }
            UpdateResult(delta);
        }
        // The retry button's state gates the key: nothing in the first 0.8 s, under a panel or in a locked scene.
        if (Input.GetKeyDown(KeyCode.Escape) && retryButton != null && !retryButton.disabled && !panelOpen)
            ShowPanel(PausePanel.Open());
    }

    /// A result opens its panel after 0.8 s of time without a panel on screen.
    public void UpdateResult(float delta)
    {
        if (panelOpen || result == kNoResult)
            return;
        resultTimer += delta;
        if (resultTimer < kResultDelay)
            return;
        if (result == kComplete)
            ShowPanel(LevelCompletePanel.Open());
        else if (result == kFailed)
            ShowPanel(LevelFailedPanel.Open());
        result = kNoResult;
        resultTimer = 0.0f;
    }

    /// On the game's clock, so the title stands still while the game is paused. Alpha 0.5 is the glyphs' normal look.
    public void UpdateTitle()
    {
        if (!titleActive)
            return;
        titleTime += Time.deltaTime / kTitlePace;
        if (title == null)
            return;
        if (titleTime > 0.5f && titleTime < 1.0f)
            title.SetAlpha(titleTime - 0.5f);
        if (titleTime > 1.5f && titleTime < 2.0f)
            title.SetAlpha(0.5f - (titleTime - 1.5f));
        if (titleTime > 2.5f)
        {
            titleActive = false;
            title.Clear();
        }
    }
}
