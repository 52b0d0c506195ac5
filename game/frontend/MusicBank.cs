using FenraEngine;

// The game's music, placed in the scenes: one clip per track number 1 to 14.
//     1, 3 to 7, 9 to 11  level music (looped)     2   level failed and time-up jingle
//     8                   menu music               12  hurry music when a level's clock runs low
//     13                  level complete jingle    14  free for a scene to choose
public class MusicBank : MonoBehaviour
{
    public static MusicBank instance;

    public AudioClip track1;
    public AudioClip track2;
    public AudioClip track3;
    public AudioClip track4;
    public AudioClip track5;
    public AudioClip track6;
    public AudioClip track7;
    public AudioClip track8;
    public AudioClip track9;
    public AudioClip track10;
    public AudioClip track11;
    public AudioClip track12;
    public AudioClip track13;
    public AudioClip track14;

    private void Awake()
    {
        instance = this;
        useGUILayout = false;
    }

    /// The clip of a track number; null for any other number.
    public AudioClip Clip(int track)
    {
        switch (track)
        {
            case 1: return track1;
            case 2: return track2;
            case 3: return track3;
            case 4: return track4;
            case 5: return track5;
            case 6: return track6;
            case 7: return track7;
            case 8: return track8;
            case 9: return track9;
            case 10: return track10;
            case 11: return track11;
            case 12: return track12;
            case 13: return track13;
            case 14: return track14;
            default: return null;
        }
    }
}
