using FenraEngine;

// The level's score: awards add to the total at once, and the second display eases toward it, each frame by 4 x
// the frame time of what is left (scaled time, so it holds while paused). Each scene's Start resets the score.
public class ScoreCounter : MonoBehaviour
{
    public static ScoreCounter instance;

    /// The first display shows 0 and is never changed; the second counts up.
    public DigitDisplay firstDisplay;
    public DigitDisplay countDisplay;
    /// The scene starts with the score hidden.
    public bool hideAtStart;

    private static bool scoreHidden;
    private static int scoreTotal;
    private static float shownScore;

    /// Adds the points and, unless the score is hidden, shows them in a popup at the position.
    public static void AddPoints(int points, Vector3 position)
    {
        scoreTotal += points;
        if (!scoreHidden)
            ScorePopup.Spawn(position, points);
    }

    public static void AddSilently(int points)
    {
        scoreTotal += points;
    }

    public static int Total()
    {
        return scoreTotal;
    }

    /// The value on display while it counts up.
    public static float Shown()
    {
        return shownScore;
    }

    public static bool IsHidden()
    {
        return scoreHidden;
    }

    /// Clears both displays; later awards still count but show nothing.
    public static void Hide()
    {
        if (instance != null)
        {
            if (instance.firstDisplay != null)
                instance.firstDisplay.Clear();
            if (instance.countDisplay != null)
                instance.countDisplay.Clear();
        }
        scoreHidden = true;
    }

    private void Awake()
    {
        instance = this;
        useGUILayout = false;
    }

    private void Start()
    {
        scoreTotal = 0;
        shownScore = 0.0f;
        scoreHidden = false;
        if (firstDisplay != null)
            firstDisplay.SetNumber(0);
        if (countDisplay != null)
            countDisplay.SetNumber(0);
        if (hideAtStart)
            Hide();
    }

    private void Update()
    {
        if (scoreHidden || Mathf.RoundToInt(shownScore) == scoreTotal)
            return;
        shownScore = Mathf.Lerp(shownScore, scoreTotal, 4.0f * Time.deltaTime);
        if (countDisplay != null)
            countDisplay.SetNumber(Mathf.RoundToInt(shownScore));
    }
}
