using FenraEngine;

// A chapter's story: its pictures appear one after the other, each showDuration after the one before, and one
// showDuration after the last the chapter's first level follows. A touch skips to the level once the first three
// seconds have passed. The statics are the stories' gate: before the first level of a chapter is played, that
// chapter's story scene comes first; chapterLevel is the level that the story gives way to.
public class StoryScreen : MonoBehaviour
{
    public static readonly int[] chapterStartLevels = (int[])GameConstants.ChapterStartLevels.Clone();
    public static int chapterLevel;

    /// In showing order.
    public StoryPicture[] storyPictures;
    /// Seconds before the first picture.
    public float startDelay;
    public int nextPicture;
    public float nextPictureTimer;
    /// Seconds during which a touch does not skip the story.
    public float skipLock = GameConstants.StorySkipLock;
    public bool storyFinished;
    public bool storyStarted;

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

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Update()
    {
        if (!storyStarted)
        {
            storyStarted = true;
            MusicPlayer.SetTime(GameConstants.StoryMusicStart);
        }
        if (storyFinished)
            return;
        float delta = Time.deltaTime;
        if (skipLock > 0.0f)
            skipLock -= delta;
        else if (Input.anyKeyDown)
        {
            Finish();
            return;
        }
        if (startDelay > 0.0f)
            startDelay -= delta;
        else
            ShowNext(delta);
    }

    private void ShowNext(float delta)
    {
        if (nextPictureTimer > 0.0f)
        {
            nextPictureTimer -= delta;
            return;
        }
        if (storyPictures == null || nextPicture >= storyPictures.Length)
        {
            Finish();
            return;
        }
        StoryPicture picture = storyPictures[nextPicture];
        nextPicture++;
        if (picture == null)
            return;
        nextPictureTimer = picture.showDuration;
        picture.SetShown(true);
    }

    /// To the chapter's level, once, with the story's music faded out and its place forgotten.
    public void Finish()
    {
        if (storyFinished)
            return;
        storyFinished = true;
        SceneFader.LoadSceneFadeMusic(SceneNames.LevelScene(chapterLevel), true, true, true);
    }
}
