using FenraEngine;

// The level's end: the result the level ends with, set once. 0 while the level runs, 1 complete, 2 lost.
public class LevelMenu : MonoBehaviour
{
    public const int NoResult = 0;
    public const int Complete = 1;
    public const int Lost = 2;

    public static LevelMenu instance;

    public int result = NoResult;

    private void Awake()
    {
        instance = this;
        useGUILayout = false;
    }

    /// The level is lost, unless it already has a result.
    public static void Lose()
    {
        if (instance != null && instance.result == NoResult)
            instance.result = Lost;
    }
}
