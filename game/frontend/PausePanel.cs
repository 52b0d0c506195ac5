using FenraEngine;

// The pause panel: levels, the sound toggle and close. It pauses the game and dims the level; the back key that
// opened it closes it, once it has arrived.
public class PausePanel : LevelPanel
{
    /// Closer than this to its place, the panel rests and the back key closes it.
    private const float kRestDistance = 0.05f;

    public static SlidingPanel Open()
    {
        return SlidingPanel.Open(GameConstants.PausePanelPath);
    }

    public override void Start()
    {
        base.Start();
        Wire(0, OnLevels);
        Wire(1, OnSound);
        Wire(2, OnClose);
        PauseClock.SetPaused(true);
        if (ScreenFade.CurrentAlpha() != GameConstants.PanelDimAlpha)
            ScreenFade.FadeTo(GameConstants.PanelDimAlpha);
    }

    /// A panel already leaving is not closed again.
    public override void Update()
    {
        base.Update();
        if (Input.GetKeyDown(KeyCode.Escape) && direction == kSlideIn && DistanceToTarget() < kRestDistance)
            OnClose(null);
    }
}
