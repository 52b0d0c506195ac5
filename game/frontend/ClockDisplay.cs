using FenraEngine;

// The level's time limit on screen: counts the level clock down once per second of game time, ticks a warning in
// the last five seconds, and ends the level as timed out one second after it shows 0:00. The time text is the
// minutes followed by the seconds in two digits; the glyph text's layout supplies the separator.
public class ClockDisplay : MonoBehaviour
{
    public static ClockDisplay instance;
    private static GlyphText glyphText;

    /// The last text drawn, so that a shorter one clears the places the longer one used.
    private static string shownText = "";

    private const int kWarningSeconds = 5;

    /// Game time since the last second was taken; it restarts from 0, so a second lasts at least one second.
    private float accumulator;
    private bool clockEnded;

    /// 1 min 9 s is "109", 0 min 5 s "005", 12 min 30 s "1230".
    public static string FormatTime(int minutes, int seconds)
    {
        string tail = seconds.ToString(System.Globalization.CultureInfo.InvariantCulture).PadLeft(2, '0');
        return minutes.ToString(System.Globalization.CultureInfo.InvariantCulture) + tail;
    }

    /// One second off the time left, redrawn; false with nothing changed when no time is left.
    public static bool TakeSecond()
    {
        LevelClock clock = LevelClock.instance;
        if (clock == null || clock.minutes < 0 || (clock.minutes == 0 && clock.seconds <= 0))
            return false;
        clock.seconds -= 1;
        if (clock.seconds < 0)
        {
            clock.minutes -= 1;
            clock.seconds = 59;
        }
        Redraw();
        return true;
    }

    public static void SetMinutes(int minutes)
    {
        if (LevelClock.instance == null)
            return;
        LevelClock.instance.minutes = minutes;
        Redraw();
    }

    public static void SetSeconds(int seconds)
    {
        if (LevelClock.instance == null)
            return;
        LevelClock.instance.seconds = seconds;
        Redraw();
    }

    public static void SetStopped(bool stopped)
    {
        if (LevelClock.instance != null)
            LevelClock.instance.clockStopped = stopped;
    }

    public static bool IsStopped()
    {
        return LevelClock.instance != null && LevelClock.instance.clockStopped;
    }

    /// The text the display shows now.
    public static string Shown()
    {
        return shownText;
    }

    private void Awake()
    {
        useGUILayout = false;
        instance = this;
        glyphText = GetComponent<GlyphText>();
        shownText = "";
    }

    private void Start()
    {
        Redraw();
    }

    private void Update()
    {
        Tick();
    }

    public void Tick()
    {
        LevelClock clock = LevelClock.instance;
        if (clockEnded || clock == null || clock.noTimeLimit || clock.clockStopped)
            return;
        accumulator += Time.deltaTime;
        if (accumulator < 1.0f)
            return;
        accumulator = 0.0f;
        clock.seconds -= 1;
        if (clock.seconds < 0)
        {
            if (clock.minutes > 0)
            {
                clock.minutes -= 1;
                clock.seconds = 59;
            }
            else
            {
                clock.seconds = 0;
                TimeUp();
            }
        }
        if (!clockEnded && clock.minutes == 0 && clock.seconds >= 0 && clock.seconds <= kWarningSeconds &&
            SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.clockTick);
        Redraw();
    }

    public void TimeUp()
    {
        clockEnded = true;
        if (LevelMenu.instance != null)
            LevelMenu.instance.TimeUp();
    }

    private static void Redraw()
    {
        LevelClock clock = LevelClock.instance;
        if (clock == null || glyphText == null)
            return;
        string text = FormatTime(clock.minutes, clock.seconds);
        if (text.Length != shownText.Length)
            glyphText.Clear();
        glyphText.SetText(text);
        shownText = text;
        // A level without a time limit never shows its clock, whatever the board sets it to.
        if (clock.noTimeLimit)
            HideRenderers(glyphText.gameObject);
    }

    private static void HideRenderers(GameObject shown)
    {
        foreach (Renderer renderer in shown.GetComponentsInChildren<Renderer>())
            renderer.enabled = false;
    }
}
