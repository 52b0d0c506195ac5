// The members of the saved game's key scheme. A key's text is the member's name, alone (settings) or after a
// profile number and the key separator, and for progress followed by the level-set number. The names and their
// numbers are part of the stored format.
public enum PrefKey
{
    Windowed = 0,
    ScreenWidth = 1,
    ScreenHeight = 2,
    MusicVolume = 3,
    SoundVolume = 4,
    CurrentProfile = 5,
    ProfileName = 6,
    LevelOpen = 7,
    LevelStars = 8,
    LevelScores = 9,
    TotalStars = 10,
    ProfileValue = 11,
    SetStars = 12,
    SoundOff = 13,
}
