using FenraEngine;

// The level select: the game's 61 levels in level set 1, three of them star gates that open only once the
// player's total of stars reaches their threshold. The static queries here serve the scene flow and the result
// panels as well as the select screen.
//
// The screen is a strip of nine cells centred on the selected level, each showing the level's face (locked, its
// badge or its gate) and the stars earned. Page buttons and a sideways drag step the strip one level at a time; a
// cell or the play button plays its level, through the chapter's story when the level starts a chapter.
public class LevelSelect : MonoBehaviour
{
    /// The level count of each level set by set number: set 0 holds none, set 1 the game's levels.
    public static readonly int[] levelSetBounds = { 0, 61 };

    private const int kCentreCell = 4;
    private const float kDragStepSeconds = 0.1f;
    private const int kPlayButton = 0;
    private const int kBackButton = 1;
    private const int kPreviousButton = 2;
    private const int kNextButton = 3;
    private const int kGateBadge = 4;
    private const int kLockedFace = 0;
    private const int kClosedGate = 0;
    private const int kOpenGate = 1;
    private const int kPassedGate = 2;

    /// Each level's badge: 0 plain, 1 to 3 the marked kinds, 4 a star gate.
    public int[] badges = new int[GameConstants.LevelCount];
    /// Play, back, previous, next.
    public Button3D[] menuButtons;
    /// Left to right; each button's index is its offset from the selected level, -4 to +4.
    public Button3D[] cells;
    /// The star object above each cell.
    public MeshFilter[] cellStars;
    public DigitDisplay levelNumberDisplay;
    public DigitDisplay totalStarsDisplay;
    public DigitDisplay gateRequiredDisplay;
    public DigitDisplay gateTotalDisplay;
    /// Locked, plain, badge 1, badge 2, badge 3.
    public Mesh[] faceMeshes;
    /// Closed, open, passed.
    public Mesh[] gateMeshes;
    /// 0 to 3 stars.
    public Mesh[] starMeshes;
    public int selectedLevel;
    public int levelSet = 1;
    public float dragStartX;
    public float stepTimer;
    public bool dragging;

    /// The stars a star gate asks for; every other level asks for none.
    public static int StarsRequired(int level)
    {
        switch (level)
        {
            case 20:
                return 55;
            case 40:
                return 115;
            case 61:
                return 180;
            default:
                return 0;
        }
    }

    /// Whether the player's stars pass the level's gate (the level's own open flag is not asked).
    public static bool IsOpen(int level)
    {
        return SaveGame.GetTotalStars() >= StarsRequired(level);
    }

    /// The number of open levels in an unbroken run from level 1: the first level not yet finished.
    public static int FirstUnfinished(int set)
    {
        bool[] open = SaveGame.LoadLevelFlags(set);
        int run = 0;
        while (run < open.Length && open[run])
            run++;
        return run;
    }

    /// The level set a level belongs to: how many sets reach up to it.
    public static int SetOfLevel(int level)
    {
        int sets = 0;
        foreach (int bound in levelSetBounds)
            sets += bound >= level ? 1 : 0;
        return sets;
    }

    /// A level's badge by the game's table.
    public static int BadgeOf(int level)
    {
        switch (level)
        {
            case 20:
            case 40:
            case 61:
                return kGateBadge;
            case 23:
            case 26:
            case 29:
            case 45:
            case 55:
            case 57:
            case 59:
                return 1;
            case 35:
            case 43:
                return 2;
            case 30:
            case 39:
            case 48:
            case 52:
                return 3;
            default:
                return 0;
        }
    }

    private void BuildBadges()
    {
        badges = new int[GameConstants.LevelCount];
        for (int level = 1; level <= GameConstants.LevelCount; level++)
            badges[level - 1] = BadgeOf(level);
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        BuildBadges();
        selectedLevel = FirstUnfinished(levelSet);
        AddClick(kPlayButton, OnPlay);
        AddClick(kBackButton, OnBack);
        AddClick(kPreviousButton, OnPage);
        AddClick(kNextButton, OnPage);
        if (cells != null)
        {
            foreach (Button3D cell in cells)
            {
                if (cell != null)
                    cell.AddClick(OnLevel);
            }
        }
        if (MusicPlayer.CurrentTrack() != GameConstants.MenuTrack)
            MusicPlayer.PlayTrack(GameConstants.MenuTrack);
        Refresh();
    }

    private Button3D MenuButton(int which)
    {
        return menuButtons != null && which < menuButtons.Length ? menuButtons[which] : null;
    }

    private void AddClick(int which, ClickHandler handler)
    {
        Button3D button = MenuButton(which);
        if (button != null)
            button.AddClick(handler);
    }

    private void SetDisabled(int which, bool disabled)
    {
        Button3D button = MenuButton(which);
        if (button != null)
            button.disabled = disabled;
    }

    public void OnPlay(MonoBehaviour sender)
    {
        Play(selectedLevel);
    }

    public void OnBack(MonoBehaviour sender)
    {
        SceneFader.LoadScene(SceneNames.MainMenuScene, false, false);
    }

    public void OnPage(MonoBehaviour sender)
    {
        Button3D button = sender as Button3D;
        if (button != null)
            Select(selectedLevel + button.index);
    }

    public void OnLevel(MonoBehaviour sender)
    {
        Button3D cell = sender as Button3D;
        if (cell != null)
            Play(selectedLevel + cell.index);
    }

    /// The level's story first when it starts a chapter, else the level itself.
    private static void Play(int level)
    {
        string scene = SceneNames.LevelScene(level);
        if (!StoryScreen.TryShow(scene))
            SceneFader.LoadScene(scene, true, true);
    }

    private void Select(int level)
    {
        selectedLevel = Mathf.Clamp(level, 1, GameConstants.LevelCount);
        Refresh();
    }

    /// A sideways drag of the first touch steps once per 0.1 s of frames in which it moves, the first step 0.1 s
    /// after the drag began: a finger right of where it began to the previous level, as the strip follows it, any
    /// other to the next. A still finger does not step.
    private void Update()
    {
        Touch[] touches = Input.touches;
        if (touches.Length == 0)
            return;
        Touch touch = touches[0];
        if (stepTimer > 0.0f)
            stepTimer -= Time.deltaTime;
        if (touch.phase == TouchPhase.Moved)
        {
            if (!dragging)
            {
                stepTimer = kDragStepSeconds;
                dragging = true;
                dragStartX = touch.position.x;
            }
            int step = dragStartX < touch.position.x ? -1 : 1;
            if (stepTimer <= 0.0f)
            {
                stepTimer = kDragStepSeconds;
                Select(selectedLevel + step);
            }
        }
        else if (touch.phase == TouchPhase.Ended && dragging)
            dragging = false;
    }

    public void Refresh()
    {
        SetDisabled(kPreviousButton, selectedLevel <= 1);
        SetDisabled(kNextButton, selectedLevel >= GameConstants.LevelCount);
        SetDisabled(kPlayButton, false);
        int totalStars = SaveGame.GetTotalStars();
        if (totalStarsDisplay != null)
            totalStarsDisplay.SetNumber(totalStars);
        if (levelNumberDisplay != null)
            levelNumberDisplay.SetText(SceneNames.Label(selectedLevel));
        if (gateRequiredDisplay != null)
            gateRequiredDisplay.Clear();
        if (gateTotalDisplay != null)
            gateTotalDisplay.Clear();
        bool[] flags = SaveGame.LoadLevelFlags(levelSet);
        int[] stars = SaveGame.LoadLevelStars(levelSet);
        if (cells == null)
            return;
        for (int j = 0; j < cells.Length; j++)
            RefreshCell(j, selectedLevel - kCentreCell + j, flags, stars, totalStars);
    }

    private void RefreshCell(int j, int level, bool[] flags, int[] stars, int totalStars)
    {
        Button3D cell = cells[j];
        if (cell == null)
            return;
        MeshFilter star = cellStars != null && j < cellStars.Length ? cellStars[j] : null;
        bool inRange = level >= 1 && level <= GameConstants.LevelCount;
        cell.disabled = !inRange;
        Show(cell, inRange);
        Show(star, inRange);
        if (!inRange)
            return;
        MeshFilter face = cell.GetComponent(typeof(MeshFilter)) as MeshFilter;
        bool open = level - 1 < flags.Length && flags[level - 1];
        if (!open)
        {
            SetMesh(face, faceMeshes, kLockedFace);
            cell.disabled = true;
            Show(star, false);
            if (j == kCentreCell)
                SetDisabled(kPlayButton, true);
            return;
        }
        int badge = level - 1 < badges.Length ? badges[level - 1] : BadgeOf(level);
        if (badge == kGateBadge)
        {
            RefreshGate(j, level, cell, face, star, stars, totalStars);
            return;
        }
        SetMesh(face, faceMeshes, badge + 1);
        int earned = level - 1 < stars.Length ? stars[level - 1] : 0;
        SetMesh(star, starMeshes, Mathf.Clamp(earned, 0, GameConstants.MaxLevelStars));
    }

    /// An open star gate: passed once it has stars, closed (and not playable) while the total is short of its
    /// requirement, open otherwise. A gate never shows stars.
    private void RefreshGate(int j, int level, Button3D cell, MeshFilter face, MeshFilter star, int[] stars,
                             int totalStars)
    {
        int required = StarsRequired(level);
        if (level - 1 < stars.Length && stars[level - 1] > 0)
            SetMesh(face, gateMeshes, kPassedGate);
        else if (totalStars < required)
        {
            SetMesh(face, gateMeshes, kClosedGate);
            cell.disabled = true;
            if (j == kCentreCell)
            {
                SetDisabled(kPlayButton, true);
                if (gateTotalDisplay != null)
                    gateTotalDisplay.SetNumber(totalStars);
                if (gateRequiredDisplay != null)
                    gateRequiredDisplay.SetNumber(required);
            }
        }
        else
            SetMesh(face, gateMeshes, kOpenGate);
        Show(star, false);
    }

    private static void Show(Component shown, bool visible)
    {
        Renderer shownRenderer = shown != null ? shown.renderer : null;
        if (shownRenderer != null)
            shownRenderer.enabled = visible;
    }

    private static void SetMesh(MeshFilter filter, Mesh[] meshes, int which)
    {
        if (filter != null && meshes != null && which >= 0 && which < meshes.Length)
            filter.mesh = meshes[which];
    }
}
