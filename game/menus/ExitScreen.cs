using FenraEngine;

// The screen a first request to quit leads to: continue quits for good, the link opens the game's web page and
// quits.
public class ExitScreen : MonoBehaviour
{
    public Button3D continueButton;
    public Button3D linkButton;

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
        Application.OpenURL(GameConstants.ExitScreenAddress);
        AppKeys.quitConfirmed = true;
        Application.Quit();
    }
}
