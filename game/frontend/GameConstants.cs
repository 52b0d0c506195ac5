// Every literal the game chooses for itself, in one place.
//
// The player-preferences store holds the saved game under these keys (SaveGame builds every one of them):
//     Windowed, ScreenWidth, ScreenHeight, MusicVolume, SoundVolume, CurrentProfile, SoundOff   plain settings
//     <profile>_ProfileName, <profile>_TotalStars, <profile>_ProfileValue                        one per profile
//     <profile>_LevelOpen<set>, <profile>_LevelStars<set>, <profile>_LevelScores<set>,
//     <profile>_SetStars<set>                                                                    one per profile and set
// with "_" the key separator, profiles 0 to 4 and level set 1 the only one in use. The marks below are part of the
// stored format: changing one makes every saved game read differently.
public static class GameConstants
{
    // [SECTION] Saved-game format
    public const string KeySeparator = "_";
    public const string DefaultProfileName = "Player";
    /// An open level in a LevelOpen string; a closed one is the digit 0.
    public const char OpenMark = '1';
    /// Before the first score and after every score of a LevelScores string.
    public const char ScoreDelimiter = ';';
    /// A profile of this name starts with every level open and stars to pass every gate.
    public const string UnlockName = "UNLOCKALL";
    public const int UnlockTotalStars = 333;
    public const int ProfileCount = 5;
    public const int MaxLevelStars = 3;

    // [SECTION] First-run settings
    public const int DefaultScreenWidth = 1024;
    public const int DefaultScreenHeight = 768;
    public const float DefaultVolume = 1.0f;

    // [SECTION] Looks
    /// The tint colour of the tinted materials: digits, glyphs, the screen fade.
    public const string TintProperty = "_TintColor";
    /// The tint of a glyph at its normal look; fades change only its alpha.
    public const float GlyphGrey = 0.5f;

    // [SECTION] Scene names
    /// A level scene's name is this prefix and its number; the first LevelMarkLength characters mark a level scene,
    /// and no other scene's name begins with them.
    public const string LevelScenePrefix = "Board-";
    public const int LevelMarkLength = 5;
    /// A story scene's name is this prefix and its chapter, 1 to 6.
    public const string StoryScenePrefix = "Chapter";
    public const string MainMenuScene = "MainMenu";
    public const string LevelSelectScene = "Select";
    /// The scene that the board's exit piece loads.
    public const string ExitTargetScene = "Intro";
    /// Shown after the last level.
    public const string EndingScene = "Intro";
    /// Shown on a quit request.
    public const string ExitScreenScene = "Goodbye";
    public const string LoadingScene = "Loading";
    public const int LevelCount = 61;
    /// The first level of chapters 1 to 6.
    public static readonly int[] ChapterStartLevels = {1, 11, 21, 31, 41, 51};

    // [SECTION] Touch and buttons
    /// The tag of the touch surfaces (the board and its intros): a touch there picks a cell, never a button.
    public const string BoardTag = "Tabletop";
    /// The ray of a touch reaches this far.
    public const float TouchRayLength = 1000.0f;
    /// The black overlays (the scene fader, the screen fade) change their alpha by this much a second of the pause
    /// clock, and end on their target once closer than FadeSnap.
    public const float FadeSpeed = 1.5f;
    public const float FadeSnap = 0.05f;
    /// The grey and alphas of a tinted button: alpha 0.5 is its normal look, DisabledAlpha its dimmed one.
    public const float ButtonGrey = 0.5f;
    public const float EnabledAlpha = 0.5f;
    public const float DisabledAlpha = 0.25f;
    /// The local height from which a panel slides in, and the one to which it slides away.
    public const float PanelStartY = -1.5f;
    public const float PanelGoneY = 1.0f;

    // [SECTION] Board and walkers
    /// Every rescue walker carries this tag; pieces and hostile actors pick rescue walkers out by it.
    public const string RescueWalkerTag = "Scout";
    /// The looping walk clip of every walker (0.4 s), played at WalkAnimSpeed.
    public const string WalkClip = "walk";
    public const float WalkAnimSpeed = 2.5f;
    // Walkers, pieces and effects lie on layer 2, the one ray casts ignore (their prefabs say so), so that a touch's
    // ray reaches the board plane below them.
    public const string BoardObjectName = "Board Registry";

    // [SECTION] Creatures
    /// The wandering creature's pose clips, each played once: a pose toward +X or +Z is raised, held and lowered.
    public const string CreatureRaiseX = "raiseX";
    public const string CreatureHoldX = "holdX";
    public const string CreatureLowerX = "lowerX";
    public const string CreatureRaiseZ = "raiseZ";
    public const string CreatureHoldZ = "holdZ";
    public const string CreatureLowerZ = "lowerZ";
    /// The flying creature's looping default clip.
    public const string CreatureFlapClip = "flap";

    // [SECTION] Predators, alarm pads and launchers
    /// Predators go for an object with PreyFirstTag before any other; otherwise for the nearest untargeted object
    /// with PreyTag.
    public const string PreyTag = "Prey";
    public const string PreyFirstTag = "PreyFirst";
    /// The alarm pad's clip, played once when its alarm is raised.
    public const string AlarmClip = "alarm";

    // [SECTION] Thief and nest clips
    /// The thief's clips, each played once: sinking onto an arrow, taking hold of it, flying off again. It takes an
    /// arrow only once the descent has played out, so these lengths are rules of the game.
    public const string ThiefDescendClip = "descend";
    public const float ThiefDescendLength = 0.5f;
    public const string ThiefGrabClip = "grab";
    public const float ThiefGrabLength = 0.4f;
    public const string ThiefFlyClip = "fly";
    public const float ThiefFlyLength = 0.6f;
    /// The nest's lid, each played once.
    public const string NestOpenClip = "open";
    public const float NestOpenLength = 0.5f;
    public const string NestCloseClip = "close";
    public const float NestCloseLength = 0.5f;

    // [SECTION] Traps
    /// The snap trap's clips: the trigger when it springs, then the armed one, each played once and started again
    /// whenever it ends.
    public const string TrapTriggerClip = "trigger";
    public const string TrapArmedClip = "armed";

    // [SECTION] Clips the rules read
    /// A clip whose length a rule waits on (a piece acts only while no clip plays, or once it ended): its role, the
    /// clip's name on its animation, its length in seconds and how it continues past its end.
    public struct RuleClip
    {
        public readonly string role;
        public readonly string name;
        public readonly float length;
        public readonly FenraEngine.WrapMode wrap;

        public RuleClip(string role, string name, float length, FenraEngine.WrapMode wrap)
        {
            this.role = role;
            this.name = name;
            this.length = length;
            this.wrap = wrap;
        }
    }

    private const FenraEngine.WrapMode Once = FenraEngine.WrapMode.Once;

    /// Every clip the rules read. Roles are unique; names are unique per animation only (gate and nest both open).
    public static readonly RuleClip[] RuleClips = {
        new RuleClip("walk", WalkClip, 0.4f, FenraEngine.WrapMode.Loop),
        new RuleClip("startGate", "Sink", 0.5f, Once),
        new RuleClip("gateOpen", "open", 0.4f, Once),
        new RuleClip("gateClose", "close", 0.4f, Once),
        new RuleClip("plate", "press", 0.3f, Once),
        new RuleClip("alarm", AlarmClip, 1.0f, Once),
        new RuleClip("launcher", "recoil", 0.3f, Once),
        new RuleClip("creatureRaiseX", CreatureRaiseX, 0.4f, Once),
        new RuleClip("creatureHoldX", CreatureHoldX, 0.6f, Once),
        new RuleClip("creatureLowerX", CreatureLowerX, 0.4f, Once),
        new RuleClip("creatureRaiseZ", CreatureRaiseZ, 0.4f, Once),
        new RuleClip("creatureHoldZ", CreatureHoldZ, 0.6f, Once),
        new RuleClip("creatureLowerZ", CreatureLowerZ, 0.4f, Once),
        new RuleClip("flap", CreatureFlapClip, 1.0f, FenraEngine.WrapMode.Loop),
        new RuleClip("trapTrigger", TrapTriggerClip, 0.5f, Once),
        new RuleClip("trapArmed", TrapArmedClip, 0.8f, Once),
        new RuleClip("thiefDescend", ThiefDescendClip, ThiefDescendLength, Once),
        new RuleClip("thiefGrab", ThiefGrabClip, ThiefGrabLength, Once),
        new RuleClip("thiefFly", ThiefFlyClip, ThiefFlyLength, Once),
        new RuleClip("nestOpen", NestOpenClip, NestOpenLength, Once),
        new RuleClip("nestClose", NestCloseClip, NestCloseLength, Once),
    };

    // [SECTION] Level panels
    /// The panels' prefabs, as resource paths.
    public const string CompletePanelPath = "Prefabs/LevelPanels/LevelCompletePanel";
    public const string PausePanelPath = "Prefabs/LevelPanels/PauseControls";
    public const string FailedPanelPath = "Prefabs/LevelPanels/LevelFailPanel";
    public const string TimeUpPanelPath = "Prefabs/LevelPanels/TimeOutPanel";
    /// How far the screen fade dims the level behind a panel.
    public const float PanelDimAlpha = 0.25f;
    /// The music players' jingles: the failed one and the complete one.
    public const int FailedJingle = 2;
    public const int CompleteJingle = 13;

    // [SECTION] Menus and story
    /// The menus' music: the main menu, the level select and the exit screen play it.
    public const int MenuTrack = 8;
    /// The splash pictures: "<data folder>/Slide/pic_<n>.png" for n from 1 to 10, read as local-file addresses.
    public const string SlideFolderSuffix = "/Slide";
    public const string SlidePrefix = "pic_";
    public const string SlideSuffix = ".png";
    public const string FileScheme = "file://";
    /// Screenshots in the Documents folder: the prefix, the number and the suffix.
    public const string ScreenshotPrefix = "PuzzleScreen";
    public const string ScreenshotSuffix = ".png";
    /// The page the exit screen's link opens.
    public const string ExitScreenAddress = "https://www.example.org/puzzle-walkers";
    /// The intro's billboard is gone once it has fallen below this height.
    public const float IntroDropHeight = -0.5f;
    /// A story ignores touches for its first seconds, and starts its music this far in.
    public const float StorySkipLock = 3.0f;
    public const float StoryMusicStart = 5.0f;

    // [SECTION] Object names and captions
    public const string FlashObjectName = "Flash Effect";
    public const string FrameRateCaption = "FPS: ";
    /// The frame-rate readout's label, in GUI pixels from the screen's top left.
    public static readonly FenraEngine.Rect FrameRateLabelArea = new FenraEngine.Rect(100, 10, 70, 30);
}
