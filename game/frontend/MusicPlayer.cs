using FenraEngine;

// The game's one music player, kept across scene loads. Tracks are numbered 1 to 14 (see MusicBank); a change of
// track fades the old one out at 2 per second and the new one in at 1 per second of PauseClock.DeltaTime, so fades
// go on while the game is paused. A level track that fades out remembers where it was, and comes back there when
// the same track is played again (a retried level). When a level's clock shows 0:15 or less the player switches to
// the hurry track once.
public class MusicPlayer : MonoBehaviour
{
    public const string kObjectName = "Music Player";
    public const int kHurryTrack = 12;
    /// A level whose track is this one never hurries.
    public const int kUnhurriedTrack = 9;

    public int currentTrack;
    public int pendingTrack;
    public float volume;
    public float maxVolume;
    public bool fadingUp;
    public bool hurryOn;
    public bool hurryStarted;

    private static MusicPlayer instance;
    public static int resumeTrack;
    public static float resumeTime;
    public static bool forgetPosition;

    private AudioSource source;

    /// The player, created with its audio source when there is none.
    public static MusicPlayer Instance()
    {
        if (instance == null)
        {
            GameObject holder = new GameObject(kObjectName);
            instance = holder.AddComponent<MusicPlayer>();
            instance.source = holder.AddComponent<AudioSource>();
        }
        return instance;
    }

    public static int CurrentTrack()
    {
        return Instance().currentTrack;
    }

    /// Starts a track now, fading in from silence; a level track played again resumes where it faded out.
    public static void PlayTrack(int track)
    {
        MusicPlayer player = Instance();
        player.volume = 0.0f;
        player.Source().volume = 0.0f;
        player.StartTrack(track);
        player.fadingUp = true;
        if (player.IsCurrentLevelTrack() && track == resumeTrack)
            player.Source().time = resumeTime;
    }

    /// Fades the music out, then starts the track. While the music is silent the track waits for a PlayTrack.
    public static void PlayNext(int track)
    {
        MusicPlayer player = Instance();
        player.fadingUp = false;
        player.pendingTrack = track;
    }

    /// Fades out to silence, remembering where a level track stopped.
    public static void FadeOut()
    {
        FadeOutTo(false);
    }

    /// Fades out to silence; with forget set the resume point is left as it was.
    public static void FadeOutTo(bool forget)
    {
        MusicPlayer player = Instance();
        forgetPosition = forget;
        player.fadingUp = false;
        player.pendingTrack = 0;
    }

    /// Volumes outside 0..1 are ignored.
    public static void SetVolume(float value)
    {
        if (!(value >= 0.0f && value <= 1.0f))
            return;
        MusicPlayer player = Instance();
        player.maxVolume = value;
        player.volume = value;
        player.Source().volume = value;
    }

    public static void SetMute(bool mute)
    {
        Instance().Source().mute = mute;
    }

    public static bool IsMuted()
    {
        return Instance().Source().mute;
    }

    public static void SetTime(float seconds)
    {
        Instance().Source().time = seconds;
    }

    public static bool IsLevelTrack()
    {
        return Instance().IsCurrentLevelTrack();
    }

    /// Every track but the jingles (2, 13), the menu (8), the hurry (12) and the story (14) tracks.
    public static bool IsLevelTrackNumber(int track)
    {
        return track != 2 && track != 8 && track != 12 && track != 13 && track != 14;
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        Object.DontDestroyOnLoad(gameObject);
        // Kept to the range SetVolume accepts.
        maxVolume = SoundPlayer.StoredVolume(SaveGame.GetMusicVolume());
        Source().mute = !SaveGame.GetSoundOn();
    }

    private void Update()
    {
        UpdateSwitch();
        UpdateFade();
    }

    private AudioSource Source()
    {
        if (source == null)
            source = GetComponent<AudioSource>();
        return source;
    }

    private bool IsCurrentLevelTrack()
    {
        return IsLevelTrackNumber(currentTrack);
    }

    private static AudioClip ClipFor(int track)
    {
        return MusicBank.instance != null ? MusicBank.instance.Clip(track) : null;
    }

    private static void ClearResumeFor(int track)
    {
        if (track == 8 || track == 14)
        {
            resumeTrack = 0;
            resumeTime = 0.0f;
        }
    }

    private void StartTrack(int track)
    {
        if (track == 0)
            return;
        currentTrack = track;
        AudioSource player = Source();
        player.clip = ClipFor(track);
        player.loop = track != 2 && track != 13;
        ClearResumeFor(track);
        player.Play();
        forgetPosition = false;
    }

    /// The hurry switch: held while paused, and skipped in scenes without a level clock (a loading or story scene
    /// while a level track fades out).
    private void UpdateSwitch()
    {
        if (!IsCurrentLevelTrack() || PauseClock.IsPaused() || currentTrack == kUnhurriedTrack)
            return;
        LevelClock clock = LevelClock.instance;
        if (clock == null)
            return;
        if (hurryOn && clock.seconds > 15)
        {
            hurryOn = false;
            hurryStarted = false;
        }
        if (!hurryOn && clock.minutes == 0 && clock.seconds <= 15)
            hurryOn = true;
        if (hurryOn && !hurryStarted)
        {
            hurryStarted = true;
            PlayNext(kHurryTrack);
        }
    }

    private void UpdateFade()
    {
        float step = PauseClock.DeltaTime();
        if (fadingUp)
        {
            if (volume < maxVolume)
            {
                volume = Mathf.Min(volume + step, maxVolume);
                Source().volume = volume;
            }
            return;
        }
        if (volume <= 0.0f)
            return;
        volume -= 2.0f * step;
        if (volume <= 0.0f)
        {
            volume = 0.0f;
            if (IsCurrentLevelTrack() && !forgetPosition)
            {
                resumeTime = Source().time;
                resumeTrack = currentTrack;
            }
            if (pendingTrack != 0)
            {
                StartTrack(pendingTrack);
                fadingUp = !fadingUp;
                pendingTrack = 0;
            }
        }
        Source().volume = volume;
    }
}
