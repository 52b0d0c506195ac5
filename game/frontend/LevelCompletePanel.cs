using FenraEngine;

// The panel of a won level. It rates the level with one to three stars from the walkers saved and the bonus items
// collected, saves the stars and opens the next level, reveals the stars one by one, each knocking the panel back
// a little, shows the set's star total and the stars the next gate asks for, and counts the level's score up while
// the clock display drains. Everything runs on the pause clock: the game stays paused while the panel is open.
public class LevelCompletePanel : LevelPanel
{
    public GlyphText title;
    public DigitDisplay scoreDigits;
    public DigitDisplay savedDigits;
    public DigitDisplay bonusDigits;
    public DigitDisplay setStarsDigits;
    public DigitDisplay gateDigits;
    /// Its renderer shows the bonus caption.
    public Transform bonusLabel;
    /// The saved percentage and its caption.
    public Transform savedGroup;
    public Transform[] stars;
    /// Its renderer shows the caption of the next gate.
    public Transform gateLabel;

    private const int kStarSlots = 3;
    /// How far behind its place a star waits, and how fast it flies there.
    private const float kStarBack = 5.0f;
    private const float kStarSpeed = 30.0f;
    /// Half a second between stars, the first after 0.8 s and that half second.
    private const float kStarInterval = 0.5f;
    private const float kBumpSize = 0.5f;
    private const float kBumpSettleRate = 5.0f;
    /// The score counts only once the panel is this close to its place.
    private const float kCountDistance = 0.5f;
    private const float kCountRate = 4.0f;

    private readonly float[] starHomeZ = new float[kStarSlots];
    private readonly bool[] starRevealed = new bool[kStarSlots];
    private float revealDelay = 0.8f;

    private float revealTimer;
    private int revealedCount;
    private int starCount;
    private int setStarsShown;
    private bool totalsShown;
    private bool bumping;
    private float bump;
    private float baseZ;
    private float countedScore;

    public static SlidingPanel Open()
    {
        return SlidingPanel.Open(GameConstants.CompletePanelPath);
    }

    public int StarCount()
    {
        return starCount;
    }

    public int RevealedCount()
    {
        return revealedCount;
    }

    public float CountedScore()
    {
        return countedScore;
    }

    public override void Start()
    {
        base.Start();
        ScoreCounter.Hide();
        if (title != null)
            title.SetText(SceneNames.CurrentLevelLabel());
        Wire(0, OnLevels);
        Wire(1, OnRetry);
        Wire(2, OnNext);
        PauseAndDim();
        MusicPlayer.PlayNext(GameConstants.CompleteJingle);
        baseZ = cachedTransform.localPosition.z;
        Score();
        int level = SceneNames.CurrentLevelNumber();
        // A scene that is no level of the game saves nothing; its totals are those of the game's one set.
        bool isLevel = level >= 1 && level <= GameConstants.LevelCount;
        int set = isLevel ? LevelSelect.SetOfLevel(level) : 1;
        if (isLevel)
            SaveStars(level, set);
        ShowTotals(level, set);
    }

    /// Stored stars only ever improve, and the sums grow by the improvement. The next level opens every time.
    private void SaveStars(int level, int set)
    {
        int old = SaveGame.GetLevelStars(level, set);
        if (starCount > old)
        {
            SaveGame.SetLevelStars(level, starCount, set);
            SaveGame.SetSetStars(level, SaveGame.GetSetStars(level, set) + (starCount - old), set);
            SaveGame.SetTotalStars(SaveGame.GetTotalStars() + (starCount - old));
        }
        SaveGame.UnlockLevel(level + 1, true, set);
    }

    public void OnNext(MonoBehaviour sender)
    {
        SceneFader.NextLevel();
    }

    /// The percentage of a count, to the nearest whole number with halves to the even one; an empty count is whole.
    public static int Percentage(int part, int total)
    {
        if (total <= 0)
            return 100;
        return Mathf.RoundToInt((float)part / total * 100.0f);
    }

    /// Stars from the saved and bonus percentages: two from 150 together, three only for all of both. A level
    /// without bonus items counts its bonus as whole and does not show it.
    public void Score()
    {
        for (int i = 0; i < StarSlots(); i++)
        {
            if (stars[i] == null)
                continue;
            Vector3 local = stars[i].localPosition;
            starHomeZ[i] = local.z;
            stars[i].localPosition = new Vector3(local.x, local.y, local.z - kStarBack);
        }
        LevelDirector director = LevelDirector.Instance;
        int saved = Percentage(director.walkersSaved, director.walkerTotal);
        bool bonusShown = director.bonusTotal > 0;
        int bonus = bonusShown ? Percentage(director.bonusCollected, director.bonusTotal) : 100;
        starCount = 1;
        if (saved + bonus >= 150)
            starCount = 2;
        if (saved + bonus == 200)
            starCount = 3;
        if (savedDigits != null)
            savedDigits.SetNumber(saved);
        if (bonusShown)
        {
            if (bonusDigits != null)
                bonusDigits.SetNumber(bonus);
            return;
        }
        SetRenderer(bonusLabel, false);
        if (savedGroup != null)
            savedGroup.localPosition = new Vector3(0.0f, 0.0f, savedGroup.localPosition.z);
    }

    /// The set's stars before this level's, which the revealed stars count up, and the stars of the next gate. With
    /// every level open there is no gate left and neither shows.
    public void ShowTotals(int level, int set)
    {
        totalsShown = true;
        setStarsShown = SaveGame.GetSetStars(level, set) - starCount;
        if (setStarsDigits != null)
            setStarsDigits.SetNumber(setStarsShown);
        int first = LevelSelect.FirstUnfinished(set);
        int gate = first < 20 ? 20 : first < 40 ? 40 : first < GameConstants.LevelCount ? GameConstants.LevelCount : 0;
        if (gateDigits != null)
            gateDigits.SetNumber(LevelSelect.StarsRequired(gate));
        if (first < GameConstants.LevelCount)
            return;
        totalsShown = false;
        if (setStarsDigits != null)
            setStarsDigits.Clear();
        if (gateDigits != null)
            gateDigits.Clear();
        SetRenderer(gateLabel, false);
    }

    public override void Update()
    {
        float delta = PauseClock.DeltaTime();
        base.Update();
        if (revealDelay > 0.0f)
            revealDelay -= delta;
        if (revealDelay <= 0.0f && revealedCount < starCount)
        {
            revealTimer += delta;
            if (revealTimer >= kStarInterval)
            {
                revealTimer = 0.0f;
                starRevealed[revealedCount] = true;
                revealedCount += 1;
            }
        }
        RevealStars(delta);
        SlideStep(delta);
    }

    /// Each revealed star flies forward to its place; arriving, it counts into the set's total, sounds and knocks
    /// the panel.
    public void RevealStars(float delta)
    {
        for (int i = 0; i < StarSlots(); i++)
        {
            if (!starRevealed[i] || stars[i] == null)
                continue;
            Vector3 local = stars[i].localPosition;
            if (local.z >= starHomeZ[i])
                continue;
            SetRenderer(stars[i], true);
            float z = local.z + kStarSpeed * delta;
            if (z < starHomeZ[i])
            {
                stars[i].localPosition = new Vector3(local.x, local.y, z);
                continue;
            }
            if (totalsShown)
            {
                setStarsShown += 1;
                if (setStarsDigits != null)
                    setStarsDigits.SetNumber(setStarsShown);
            }
            if (SoundBank.instance != null)
                SoundPlayer.PlayThrottled(SoundBank.instance.starReveal, 0.0f);
            Bump();
            stars[i].localPosition = new Vector3(local.x, local.y, starHomeZ[i]);
        }
    }

    public void Bump()
    {
        bump = kBumpSize;
        bumping = true;
    }

    /// The knock settles back to the panel's own depth within 0.1 s.
    public void SlideStep(float delta)
    {
        if (!bumping)
            return;
        bump -= kBumpSettleRate * delta;
        if (bump < 0.0f)
        {
            bump = 0.0f;
            bumping = false;
        }
        Vector3 local = cachedTransform.localPosition;
        cachedTransform.localPosition = new Vector3(local.x, local.y, baseZ + bump);
    }

    /// Once a frame after the panel's update, paused or not: the score display eases up to the level's score and
    /// every frame of it takes a second off the clock display. The seconds add no points.
    public void CountTimeBonus()
    {
        int total = ScoreCounter.Total();
        if (DistanceToTarget() >= kCountDistance || total == Mathf.RoundToInt(countedScore))
            return;
        countedScore = Mathf.Lerp(countedScore, total, kCountRate * PauseClock.DeltaTime());
        if (scoreDigits != null)
            scoreDigits.SetNumber(Mathf.RoundToInt(countedScore));
        ClockDisplay.TakeSecond();
    }

    private void LateUpdate()
    {
        CountTimeBonus();
    }

    /// The stars the prefab gives, three at most.
    private int StarSlots()
    {
        return stars != null ? System.Math.Min(stars.Length, kStarSlots) : 0;
    }

    private static void SetRenderer(Transform shown, bool on)
    {
        if (shown == null)
            return;
        Renderer renderer = shown.renderer;
        if (renderer != null && renderer.enabled != on)
            renderer.enabled = on;
    }
}
