using FenraEngine;

// The main menu: the play button leads to the level select, the sound button switches sound on and off.
public class MainMenu : MonoBehaviour
{
    /// Play, then the sound toggle (a SoundToggleButton).
    public Button3D[] menuButtons;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        if (MusicPlayer.CurrentTrack() != GameConstants.MenuTrack)
            MusicPlayer.PlayTrack(GameConstants.MenuTrack);
        if (menuButtons == null)
            return;
        if (menuButtons.Length > 0 && menuButtons[0] != null)
            menuButtons[0].AddClick(OnPlay);
        if (menuButtons.Length > 1 && menuButtons[1] != null)
            menuButtons[1].AddClick(OnSound);
    }

    public void OnPlay(MonoBehaviour sender)
    {
        SceneFader.LoadScene(SceneNames.LevelSelectScene, false, false);
    }

    public void OnSound(MonoBehaviour sender)
    {
        SoundToggleButton toggle = sender as SoundToggleButton;
        if (toggle != null)
            toggle.Toggle();
    }
}
