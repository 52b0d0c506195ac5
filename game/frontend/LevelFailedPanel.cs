using FenraEngine;

// The panel of a lost level: retry or back to the levels, over the paused and dimmed level, with the failed jingle.
public class LevelFailedPanel : LevelPanel
{
    public static SlidingPanel Open()
    {
        return SlidingPanel.Open(GameConstants.FailedPanelPath);
    }

    public override void Start()
    {
        base.Start();
        StartAsUnfinished();
    }
}
