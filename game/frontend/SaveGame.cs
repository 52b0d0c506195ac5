using System.Globalization;
using FenraEngine;

// The saved game: settings, five profiles and their level progress in the player-preferences store, which the
// engine writes out on pause and on quit. Every key is built here (GameConstants lists them) and nothing else in the
// game writes the store. What is missing is written with its default when first read: the settings all at once,
// the current profile as profile 0, a set's progress strings on their first use; counters read 0.
public static class SaveGame
{
    private static readonly string[] s_KeyNames = System.Enum.GetNames(typeof(PrefKey));

    // [SECTION] Keys and profiles

    private static string Plain(PrefKey key)
    {
        return s_KeyNames[(int)key];
    }

    public static string KeyName(int key, int profile)
    {
        return profile.ToString(CultureInfo.InvariantCulture) + GameConstants.KeySeparator + s_KeyNames[key];
    }

    private static string ProfileKey(PrefKey key, int profile)
    {
        return KeyName((int)key, profile);
    }

    private static string SetKey(PrefKey key, int profile, int set)
    {
        return KeyName((int)key, profile) + set.ToString(CultureInfo.InvariantCulture);
    }

    private static bool IsProfile(int profile)
    {
        return profile >= 0 && profile < GameConstants.ProfileCount;
    }

    /// The current profile; a stored number that names no profile reads as profile 0.
    public static int Profile()
    {
        if (!PlayerPrefs.HasKey(Plain(PrefKey.CurrentProfile)))
            EnsureProgress();
        int profile = PlayerPrefs.GetInt(Plain(PrefKey.CurrentProfile));
        return IsProfile(profile) ? profile : 0;
    }

    public static void SetProfile(int profile)
    {
        if (IsProfile(profile))
            PlayerPrefs.SetInt(Plain(PrefKey.CurrentProfile), profile);
    }

    public static void EnsureProgress()
    {
        CreateProfile(GameConstants.DefaultProfileName, 0);
    }

    public static void CreateProfile(string name, int profile)
    {
        SetProfile(profile);
        SetCurrentProfileName(name);
    }

    public static bool ProfileExists(int profile)
    {
        return PlayerPrefs.HasKey(ProfileKey(PrefKey.ProfileName, profile));
    }

    public static string ProfileName(int profile)
    {
        return PlayerPrefs.GetString(ProfileKey(PrefKey.ProfileName, profile));
    }

    public static string[] ProfileNames()
    {
        if (!PlayerPrefs.HasKey(Plain(PrefKey.CurrentProfile)))
            EnsureProgress();
        string[] names = new string[GameConstants.ProfileCount];
        for (int profile = 0; profile < names.Length; profile++)
            names[profile] = ProfileName(profile);
        return names;
    }

    public static string CurrentProfileName()
    {
        return ProfileName(Profile());
    }

    public static void SetCurrentProfileName(string name)
    {
        PlayerPrefs.SetString(ProfileKey(PrefKey.ProfileName, Profile()), name);
    }

    public static void RenameProfile(int profile, string name)
    {
        if (ProfileExists(profile))
            PlayerPrefs.SetString(ProfileKey(PrefKey.ProfileName, profile), name);
    }

    public static bool IsNameSet(string name)
    {
        return !string.IsNullOrEmpty(name);
    }

    /// Removes the profile's name, stars and progress (not its ProfileValue). When it was the current profile, the
    /// last profile that still exists becomes current.
    public static void DeleteProfile(int profile)
    {
        if (!IsProfile(profile) || !ProfileExists(profile))
            return;
        bool wasCurrent = Profile() == profile;
        PlayerPrefs.DeleteKey(ProfileKey(PrefKey.ProfileName, profile));
        DeleteIfPresent(ProfileKey(PrefKey.TotalStars, profile));
        for (int set = 0; set < LevelSelect.levelSetBounds.Length; set++)
        {
            DeleteIfPresent(SetKey(PrefKey.LevelOpen, profile, set));
            DeleteIfPresent(SetKey(PrefKey.LevelStars, profile, set));
            DeleteIfPresent(SetKey(PrefKey.LevelScores, profile, set));
            DeleteIfPresent(SetKey(PrefKey.SetStars, profile, set));
        }
        if (!wasCurrent)
            return;
        for (int other = 0; other < GameConstants.ProfileCount; other++)
        {
            if (IsNameSet(ProfileName(other)))
                SetProfile(other);
        }
    }

    private static void DeleteIfPresent(string key)
    {
        if (PlayerPrefs.HasKey(key))
            PlayerPrefs.DeleteKey(key);
    }

    // [SECTION] Progress of the current profile

    /// The set's level count; a set the game does not have is an index out of range.
    private static int LevelCount(int set)
    {
        return LevelSelect.levelSetBounds[set];
    }

    /// The set's stored string of the member, written with its default when missing.
    private static string Progress(PrefKey key, int set)
    {
        int count = LevelCount(set);
        string name = SetKey(key, Profile(), set);
        if (!PlayerPrefs.HasKey(name))
        {
            string initial = key == PrefKey.LevelOpen   ? DefaultLevelFlags(set, count)
                             : key == PrefKey.LevelStars ? ZeroStars(count)
                                                         : DefaultScores(count);
            PlayerPrefs.SetString(name, initial);
        }
        return PlayerPrefs.GetString(name);
    }

    private static void StoreProgress(PrefKey key, int set, string text)
    {
        PlayerPrefs.SetString(SetKey(key, Profile(), set), text);
    }

    public static bool[] LoadLevelFlags(int set)
    {
        return ProgressStrings.ReadFlags(Progress(PrefKey.LevelOpen, set), LevelCount(set));
    }

    public static void UnlockLevel(int level, bool open, int set)
    {
        // Completing the last level asks to open the one after it.
        if (level > LevelCount(1))
            return;
        bool[] flags = LoadLevelFlags(set);
        if (level >= 1 && level <= flags.Length)
            flags[level - 1] = open;
        StoreProgress(PrefKey.LevelOpen, set, ProgressStrings.WriteFlags(flags));
    }

    /// Level 1 of set 1 open and every other level closed; every level open for a profile named UnlockName, whose
    /// total of stars then passes every star gate.
    public static string DefaultLevelFlags(int set, int count)
    {
        if (set == 1 && CurrentProfileName() == GameConstants.UnlockName)
        {
            SetTotalStars(GameConstants.UnlockTotalStars);
            return AllOpenFlags(set);
        }
        bool[] open = new bool[count];
        if (count > 0)
            open[0] = set == 1;
        return ProgressStrings.WriteFlags(open);
    }

    public static string AllOpenFlags(int set)
    {
        return new string(GameConstants.OpenMark, LevelCount(set));
    }

    public static int[] LoadLevelStars(int set)
    {
        return ProgressStrings.ReadStars(Progress(PrefKey.LevelStars, set), LevelCount(set));
    }

    /// A level outside the set is an index out of range.
    public static int GetLevelStars(int level, int set)
    {
        return LoadLevelStars(set)[level - 1];
    }

    /// Stars are kept as 0 to 3; a level outside the set changes nothing.
    public static void SetLevelStars(int level, int stars, int set)
    {
        int[] all = LoadLevelStars(set);
        if (level >= 1 && level <= all.Length)
            all[level - 1] = ProgressStrings.ClampStars(stars);
        StoreProgress(PrefKey.LevelStars, set, ProgressStrings.WriteStars(all));
    }

    public static string ZeroStars(int count)
    {
        return new string('0', count);
    }

    /// A level outside the set is an index out of range.
    public static int GetLevelScore(int level, int set)
    {
        return ProgressStrings.ReadScores(Progress(PrefKey.LevelScores, set), LevelCount(set))[level - 1];
    }

    public static void SetLevelScore(int level, int score, int set)
    {
        int[] scores = ProgressStrings.ReadScores(Progress(PrefKey.LevelScores, set), LevelCount(set));
        if (level >= 1 && level <= scores.Length)
            scores[level - 1] = score;
        StoreProgress(PrefKey.LevelScores, set, ProgressStrings.WriteScores(scores));
    }

    public static string DefaultScores(int count)
    {
        return ProgressStrings.WriteScores(new int[count]);
    }

    /// The set's stars; the level is not used.
    public static int GetSetStars(int level, int set)
    {
        return PlayerPrefs.GetInt(SetKey(PrefKey.SetStars, Profile(), set));
    }

    public static void SetSetStars(int level, int stars, int set)
    {
        PlayerPrefs.SetInt(SetKey(PrefKey.SetStars, Profile(), set), stars);
    }

    public static int GetTotalStars()
    {
        return PlayerPrefs.GetInt(ProfileKey(PrefKey.TotalStars, Profile()));
    }

    public static void SetTotalStars(int stars)
    {
        PlayerPrefs.SetInt(ProfileKey(PrefKey.TotalStars, Profile()), stars);
    }

    public static int GetProfileValue()
    {
        return PlayerPrefs.GetInt(ProfileKey(PrefKey.ProfileValue, Profile()));
    }

    public static void SetProfileValue(int value)
    {
        PlayerPrefs.SetInt(ProfileKey(PrefKey.ProfileValue, Profile()), value);
    }

    // [SECTION] Settings

    /// The first-run settings: full screen at 1024 x 768, both volumes full, sound on.
    public static void WriteDefaults()
    {
        PlayerPrefs.SetInt(Plain(PrefKey.Windowed), 0);
        PlayerPrefs.SetInt(Plain(PrefKey.ScreenWidth), GameConstants.DefaultScreenWidth);
        PlayerPrefs.SetInt(Plain(PrefKey.ScreenHeight), GameConstants.DefaultScreenHeight);
        PlayerPrefs.SetFloat(Plain(PrefKey.MusicVolume), GameConstants.DefaultVolume);
        PlayerPrefs.SetFloat(Plain(PrefKey.SoundVolume), GameConstants.DefaultVolume);
        PlayerPrefs.SetInt(Plain(PrefKey.SoundOff), 0);
    }

    private static int SettingInt(PrefKey key)
    {
        if (!PlayerPrefs.HasKey(Plain(key)))
            WriteDefaults();
        return PlayerPrefs.GetInt(Plain(key));
    }

    private static float SettingFloat(PrefKey key)
    {
        if (!PlayerPrefs.HasKey(Plain(key)))
            WriteDefaults();
        return PlayerPrefs.GetFloat(Plain(key));
    }

    public static bool GetFullScreen()
    {
        return SettingInt(PrefKey.Windowed) == 0;
    }

    public static void SetFullScreen(bool fullScreen)
    {
        PlayerPrefs.SetInt(Plain(PrefKey.Windowed), fullScreen ? 0 : 1);
    }

    public static bool GetSoundOn()
    {
        return SettingInt(PrefKey.SoundOff) == 0;
    }

    public static void SetSoundOn(bool on)
    {
        PlayerPrefs.SetInt(Plain(PrefKey.SoundOff), on ? 0 : 1);
    }

    public static int GetScreenWidth()
    {
        return SettingInt(PrefKey.ScreenWidth);
    }

    public static void SetScreenWidth(int width)
    {
        PlayerPrefs.SetInt(Plain(PrefKey.ScreenWidth), width);
    }

    public static int GetScreenHeight()
    {
        return SettingInt(PrefKey.ScreenHeight);
    }

    public static void SetScreenHeight(int height)
    {
        PlayerPrefs.SetInt(Plain(PrefKey.ScreenHeight), height);
    }

    public static float GetMusicVolume()
    {
        return SettingFloat(PrefKey.MusicVolume);
    }

    public static void SetMusicVolume(float volume)
    {
        PlayerPrefs.SetFloat(Plain(PrefKey.MusicVolume), volume);
    }

    public static float GetSoundVolume()
    {
        return SettingFloat(PrefKey.SoundVolume);
    }

    public static void SetSoundVolume(float volume)
    {
        PlayerPrefs.SetFloat(Plain(PrefKey.SoundVolume), volume);
    }
}
