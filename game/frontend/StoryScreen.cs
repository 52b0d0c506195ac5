using FenraEngine;

// The story screens' gate: before the first level of a chapter is played, that chapter's story scene comes first.
// chapterLevel is the level that the story gives way to.
public class StoryScreen : MonoBehaviour
{
    public static readonly int[] chapterStartLevels = (int[])GameConstants.ChapterStartLevels.Clone();
    public static int chapterLevel;

    /// For the scene of a chapter's first level: loads the chapter's story instead, and true. False, with nothing
    /// done, for any other scene.
    public static bool TryShow(string levelScene)
    {
        for (int chapter = 0; chapter < chapterStartLevels.Length; chapter++)
        {
            int level = chapterStartLevels[chapter];
            if (levelScene != SceneNames.LevelScene(level))
                continue;
            chapterLevel = level;
            SceneFader.LoadSceneFadeMusic(SceneNames.StoryScene(chapter + 1), true, true, true);
            return true;
        }
        return false;
    }
}
