using System.Collections.Generic;
using FenraEngine;

// Plays the game's sound effects as one-shots through one audio source per scene, created on first use and gone
// with the scene. The same clip is not replayed within a short interval of real time after its last start, so a
// burst of requests for one effect sounds once.
public class SoundPlayer : MonoBehaviour
{
    public const string kObjectName = "Sound Player";
    /// The interval of Play and PlayRandom, in seconds of real time.
    public const float kInterval = 0.1f;

    private static SoundPlayer instance;
    private static float soundVolume;
    /// Told of every clip asked for, before the throttle: the tests' view of what the game wants heard.
    internal static System.Action<AudioClip, float> requested;

    private readonly Dictionary<AudioClip, float> lastPlayed = new Dictionary<AudioClip, float>();
    private AudioSource source;

    /// The scene's player, created with its audio source when there is none.
    public static SoundPlayer Instance()
    {
        if (instance == null)
        {
            GameObject holder = new GameObject(kObjectName);
            instance = holder.AddComponent<SoundPlayer>();
            instance.source = holder.AddComponent<AudioSource>();
            // Start comes only after this frame's scripts: the first effect already plays as the player saved it.
            instance.ApplySavedSettings();
        }
        return instance;
    }

    public static void Play(AudioClip clip)
    {
        PlayThrottled(clip, kInterval);
    }

    /// One clip of the set, each equally likely.
    public static void PlayRandom(AudioClip[] clips)
    {
        if (clips == null || clips.Length == 0)
            return;
        PlayThrottled(clips[PickIndex(clips.Length)], kInterval);
    }

    /// An index below length, each equally likely (the upper bound of Random.Range is excluded).
    public static int PickIndex(int length)
    {
        return Random.Range(0, length);
    }

    /// A volume read from the store, kept to 0..1 (not a number is 0): the store comes from outside the game.
    public static float StoredVolume(float stored)
    {
        return stored > 1.0f ? 1.0f : (stored >= 0.0f ? stored : 0.0f);
    }

    /// Plays the clip unless it started less than `interval` seconds of real time ago.
    public static void PlayThrottled(AudioClip clip, float interval)
    {
        if (requested != null)
            requested(clip, interval);
        Instance().PlayAt(clip, interval, Time.realtimeSinceStartup);
    }

    /// Volumes outside 0..1 are ignored.
    public static void SetVolume(float value)
    {
        if (!(value >= 0.0f && value <= 1.0f))
            return;
        Instance().Source().volume = value;
        soundVolume = value;
    }

    public static float Volume()
    {
        return soundVolume;
    }

    public static void SetMute(bool mute)
    {
        Instance().Source().mute = mute;
    }

    public static bool IsMuted()
    {
        return Instance().Source().mute;
    }

    /// The throttle at a given real time: whether the clip was played. A clip is held back while its last start
    /// plus the interval has not passed `now`, so even an interval of 0 plays a clip once per moment.
    public bool PlayAt(AudioClip clip, float interval, float now)
    {
        if (clip == null)
            return false;
        float last;
        if (lastPlayed.TryGetValue(clip, out last))
        {
            if (last + interval >= now)
                return false;
            lastPlayed.Remove(clip);
        }
        lastPlayed[clip] = now;
        Source().PlayOneShot(clip);
        return true;
    }

    private AudioSource Source()
    {
        if (source == null)
            source = GetComponent<AudioSource>();
        return source;
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        ApplySavedSettings();
    }

    private void ApplySavedSettings()
    {
        soundVolume = StoredVolume(SaveGame.GetSoundVolume());
        Source().volume = soundVolume;
        Source().mute = !SaveGame.GetSoundOn();
    }
}
