using FenraEngine;

// The names of the game's scenes and the rule of level and story scene names: "Board-7" is level 7, "Chapter2"
// the story of chapter 2.
public static class SceneNames
{
    public static readonly string MainMenuScene = GameConstants.MainMenuScene;
    public static readonly string LevelSelectScene = GameConstants.LevelSelectScene;
    public static readonly string ExitTargetScene = GameConstants.ExitTargetScene;
    public static readonly string EndingScene = GameConstants.EndingScene;
    public static readonly string ExitScreenScene = GameConstants.ExitScreenScene;

    private const int kLabelDigits = 3;

    public static string LevelScene(int level)
    {
        return GameConstants.LevelScenePrefix + level;
    }

    public static string StoryScene(int chapter)
    {
        return GameConstants.StoryScenePrefix + chapter;
    }

    /// Whether the name carries the level mark.
    public static bool IsLevelScene(string name)
    {
        string mark = GameConstants.LevelScenePrefix.Substring(0, GameConstants.LevelMarkLength);
        return name != null && name.StartsWith(mark, System.StringComparison.Ordinal);
    }

    /// The level of a level scene's name; 0 for any other scene, and for a marked name without a number after the
    /// prefix.
    public static int LevelNumber(string name)
    {
        if (!IsLevelScene(name) || name.Length <= GameConstants.LevelScenePrefix.Length)
            return 0;
        int level;
        string digits = name.Substring(GameConstants.LevelScenePrefix.Length);
        if (!int.TryParse(digits, System.Globalization.NumberStyles.None,
                          System.Globalization.CultureInfo.InvariantCulture, out level))
            return 0;
        return level;
    }

    /// The loaded scene's level, 0 outside the levels (the level-complete panel asks from any scene).
    public static int CurrentLevelNumber()
    {
        return LevelNumber(Application.loadedLevelName);
    }

    /// The loaded level's number in at least three digits: "007", "042", "061".
    public static string CurrentLevelLabel()
    {
        return Label(CurrentLevelNumber());
    }

    public static string Label(int level)
    {
        return level.ToString(System.Globalization.CultureInfo.InvariantCulture).PadLeft(kLabelDigits, '0');
    }
}
