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

    // [SECTION] Object names and captions
    public const string FlashObjectName = "Flash Effect";
    public const string FrameRateCaption = "FPS: ";
}
