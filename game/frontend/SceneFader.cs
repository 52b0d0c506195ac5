using FenraEngine;

// The black full-screen quad of every scene: it fades the scene in when it starts, fades it out before a change of
// scene, and makes the change once the screen is fully black. The requests are static and outlive the scene that
// made them; the fade runs on the pause clock, so it is as fast on a paused game.
public class SceneFader : MonoBehaviour
{
    private static bool fading;
    private static bool fadeToBlack;
    private static bool reloadPending;
    private static bool nextLevelPending;
    private static bool loadPending;
    private static bool loadViaLoadingScreen;
    private static string requestedScene = "";

    private Renderer cachedRenderer;
    private float alpha;
    private bool firstUpdateDone;

    public static void LoadScene(string scene, bool fadeMusic, bool viaLoadingScreen)
    {
        if (fadeMusic)
            MusicPlayer.FadeOut();
        RequestLoad(scene, viaLoadingScreen);
    }

    public static void LoadSceneFadeMusic(string scene, bool fadeMusic, bool viaLoadingScreen,
                                          bool forgetMusicPosition)
    {
        if (fadeMusic)
            MusicPlayer.FadeOutTo(forgetMusicPosition);
        RequestLoad(scene, viaLoadingScreen);
    }

    private static void RequestLoad(string scene, bool viaLoadingScreen)
    {
        loadViaLoadingScreen = viaLoadingScreen;
        loadPending = true;
        StartFade(true);
        requestedScene = scene;
    }

    public static void ReloadLevel()
    {
        MusicPlayer.FadeOut();
        reloadPending = true;
        StartFade(true);
    }

    /// To the next level, or first to the story of the chapter it starts.
    public static void NextLevel()
    {
        NextLevelFrom(SceneNames.CurrentLevelNumber());
    }

    internal static void NextLevelFrom(int level)
    {
        int next = level + 1;
        if (LevelSelect.IsOpen(next) && StoryScreen.TryShow(SceneNames.LevelScene(next)))
            return;
        MusicPlayer.FadeOut();
        nextLevelPending = true;
        StartFade(true);
    }

    public static bool IsFading()
    {
        return fading;
    }

    public static bool IsFadingToBlack()
    {
        return fadeToBlack;
    }

    public static void StartFade(bool toBlack)
    {
        fading = true;
        fadeToBlack = toBlack;
    }

    /// The pending changes, for the tests: "reload", "next", "load <scene>" with " via" through the loading scene.
    internal static string PendingState()
    {
        string state = (reloadPending ? "reload " : "") + (nextLevelPending ? "next " : "");
        if (loadPending)
            state += "load " + requestedScene + (loadViaLoadingScreen ? " via" : "");
        return state.Trim();
    }

    /// No pending change and no fade, as at program start.
    internal static void ForgetRequests()
    {
        fading = false;
        fadeToBlack = false;
        reloadPending = false;
        nextLevelPending = false;
        loadPending = false;
        loadViaLoadingScreen = false;
        requestedScene = "";
    }

    /// The overlay's opacity, 0 clear to 1 black.
    public float Alpha()
    {
        return alpha;
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    /// Every scene opens black and fades in.
    private void Start()
    {
        cachedRenderer = renderer;
        if (cachedRenderer != null)
            cachedRenderer.enabled = true;
        ApplyAlpha(1.0f);
        StartFade(false);
    }

    private void Update()
    {
        // The frame in which the scene arrives does not advance the fade.
        if (firstUpdateDone)
            UpdateFade();
        firstUpdateDone = true;
        if (alpha != 1.0f)
            return;
        // All pending changes run in the frame the screen is black, in this order; each flag is cleared first, so
        // a scene the build does not hold is asked for once and the screen stays black.
        if (reloadPending)
        {
            reloadPending = false;
            LoadingScreen.LoadVia(Application.loadedLevelName);
        }
        if (nextLevelPending)
        {
            nextLevelPending = false;
            LoadingScreen.LoadVia(NextLevelScene(SceneNames.CurrentLevelNumber()));
        }
        if (loadPending)
        {
            loadPending = false;
            string scene = requestedScene;
            requestedScene = "";
            if (loadViaLoadingScreen)
                LoadingScreen.LoadVia(scene);
            else
                Application.LoadLevel(scene);
        }
    }

    /// What follows the level: the ending after the last one, the next level when its gate is passed, else the
    /// level select.
    internal static string NextLevelScene(int level)
    {
        int next = level + 1;
        if (next > GameConstants.LevelCount)
            return SceneNames.EndingScene;
        if (LevelSelect.IsOpen(next))
            return SceneNames.LevelScene(next);
        return SceneNames.LevelSelectScene;
    }

    private void UpdateFade()
    {
        if (!fading)
            return;
        if (cachedRenderer != null)
            cachedRenderer.enabled = true;
        float target = fadeToBlack ? 1.0f : 0.0f;
        float step = GameConstants.FadeSpeed * PauseClock.DeltaTime();
        ApplyAlpha(alpha < target ? alpha + step : alpha - step);
        if (Mathf.Abs(alpha - target) < GameConstants.FadeSnap)
        {
            fading = false;
            ApplyAlpha(target);
            if (target == 0.0f && cachedRenderer != null)
                cachedRenderer.enabled = false;
        }
    }

    private void ApplyAlpha(float opacity)
    {
        if (cachedRenderer != null)
            cachedRenderer.material.SetColor(GameConstants.TintProperty, new Color(0.0f, 0.0f, 0.0f, opacity));
        alpha = opacity;
    }
}
