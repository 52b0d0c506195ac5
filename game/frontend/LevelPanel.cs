using FenraEngine;

// The base of the panels that end or interrupt a level: the four button handlers the panels share. They are
// virtual and bound to the panel object, so a derived panel may answer a button its own way.
public class LevelPanel : SlidingPanel
{
    /// Slides the panel away and gives the game back: unpaused, undimmed. The buttons are disabled at once, so a
    /// second press while it leaves does nothing.
    public virtual void OnClose(MonoBehaviour sender)
    {
        SetButtonsDisabled(true);
        PauseClock.SetPaused(false);
        ScreenFade.FadeTo(0.0f);
        Hide();
    }

    public virtual void OnSound(MonoBehaviour sender)
    {
        SoundToggleButton toggle = sender as SoundToggleButton;
        if (toggle == null)
        {
            Debug.LogError("The sound button of a level panel is not a sound toggle.");
            return;
        }
        toggle.Toggle();
    }

    /// To the level select through the loading scene with the music faded; the game stays paused until the new
    /// scene starts.
    public virtual void OnLevels(MonoBehaviour sender)
    {
        SceneFader.LoadScene(SceneNames.LevelSelectScene, true, true);
    }

    public virtual void OnRetry(MonoBehaviour sender)
    {
        SetButtonsDisabled(true);
        SceneFader.ReloadLevel();
    }

    /// The handler on the click of the button in the slot, when the panel has one there.
    protected void Wire(int slot, ClickHandler handler)
    {
        if (buttons != null && slot < buttons.Length && buttons[slot] != null)
            buttons[slot].AddClick(handler);
    }

    /// Pauses the game and dims the level behind the panel.
    protected static void PauseAndDim()
    {
        PauseClock.SetPaused(true);
        ScreenFade.FadeTo(GameConstants.PanelDimAlpha);
    }

    /// The start of a panel that ends the level unfinished: retry and levels, the game paused and dimmed, and the
    /// failed jingle.
    protected void StartAsUnfinished()
    {
        Wire(0, OnRetry);
        Wire(1, OnLevels);
        PauseAndDim();
        MusicPlayer.PlayNext(GameConstants.FailedJingle);
    }
}
