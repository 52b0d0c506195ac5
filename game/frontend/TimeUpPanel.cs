using FenraEngine;

// The panel of a level whose time ran out: retry or back to the levels, over the paused and dimmed level, with the
// failed jingle.
public class TimeUpPanel : LevelPanel
{
    public static SlidingPanel Open()
    {
        return SlidingPanel.Open(GameConstants.TimeUpPanelPath);
    }

    public override void Start()
    {
        base.Start();
        StartAsUnfinished();
    }
}
