using FenraEngine;

// A level's settings and its live clock, one per level scene: the time limit, the start countdown before the
// start gate opens, the level's music track and the modes the board reads. The clock display counts the minutes
// and seconds down; this component plays the level's track and runs the start countdown on scaled time, so it
// holds while the game is paused.
public class LevelClock : MonoBehaviour
{
    public static LevelClock instance;

    /// The camera follows the level's tracked walker (the board's follow mode).
    public bool followTrackedWalker = false;
    public bool unlimitedArrows = false;
    public bool noTimeLimit = false;
    public bool clockStopped = false;
    public int minutes = 1;
    /// Seconds within the minute, 0 to 59.
    public int seconds = 10;
    /// Set by the start gate once the start countdown has run out.
    public bool gateOpened = false;
    public float startCountdown = 5.0f;
    public bool menuLocked = false;
    public int musicTrack = 3;

    private void Awake()
    {
        instance = this;
        useGUILayout = false;
    }

    private void Start()
    {
        MusicPlayer.PlayTrack(musicTrack);
    }

    private void Update()
    {
        if (startCountdown > 0.0f)
            startCountdown -= Time.deltaTime;
    }
}
