using FenraEngine;

// The intro scene (also the ending and the board's exit target): once the billboard has fallen the scene fades
// to black, swaps its first look for its second, enables the continue button and fades in again; continue leads
// to the main menu through the loading scene.
public class IntroScreen : MonoBehaviour
{
    public static IntroScreen instance;

    public Button3D continueButton;
    /// Shown until the fade, and shown after it.
    public Component introShownRenderer;
    public Component introAfterRenderer;
    public bool introFadeStarted;

    private void Awake()
    {
        instance = this;
        useGUILayout = false;
    }

    private void Start()
    {
        if (continueButton != null)
            continueButton.AddClick(OnContinue);
    }

    /// Called by the billboard: the fade to black starts once per visit.
    public static void StartFade()
    {
        if (instance == null || instance.introFadeStarted)
            return;
        instance.introFadeStarted = true;
        SceneFader.StartFade(true);
    }

    private void Update()
    {
        // At black the fader's target is still black; fading in again clears it, so this runs once.
        if (!introFadeStarted || SceneFader.IsFading() || !SceneFader.IsFadingToBlack())
            return;
        SetShown(introShownRenderer, false);
        SetShown(introAfterRenderer, true);
        if (continueButton != null)
            continueButton.disabled = false;
        SceneFader.StartFade(false);
    }

    private static void SetShown(Component visual, bool shown)
    {
        Renderer visualRenderer = visual != null ? visual.renderer : null;
        if (visualRenderer != null)
            visualRenderer.enabled = shown;
    }

    public void OnContinue(MonoBehaviour sender)
    {
        SceneFader.LoadScene(SceneNames.MainMenuScene, false, true);
    }
}
