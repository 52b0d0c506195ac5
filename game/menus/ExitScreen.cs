using FenraEngine;

// The screen a first request to quit leads to: continue quits for good, the link opens the game's web page and
// quits.
public class ExitScreen : MonoBehaviour
{
    public Button3D continueButton;
    public Button3D linkButton;

    /// How the link is opened; the tests' stand-in keeps the system's browser shut.
    internal static System.Action<string> openURL = Application.OpenURL;

    /// Changes to the exit screen, straight and without fading the music.
    public static void Show()
    {
        SceneFader.LoadScene(SceneNames.ExitScreenScene, false, false);
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        if (continueButton != null)
            continueButton.AddClick(OnContinue);
        if (linkButton != null)
            linkButton.AddClick(OnLink);
        if (MusicPlayer.CurrentTrack() != GameConstants.MenuTrack)
            MusicPlayer.PlayTrack(GameConstants.MenuTrack);
    }

    public void OnContinue(MonoBehaviour sender)
    {
        Application.Quit();
    }

    public void OnLink(MonoBehaviour sender)
    {
        openURL(GameConstants.ExitScreenAddress);
        AppKeys.quitConfirmed = true;
        Application.Quit();
    }
}
