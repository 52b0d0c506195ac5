using System.Collections.Generic;
using FenraEngine;

// A trap on a closed cell. The first walker to come next to it springs it, which only plays its trigger animation;
// two seconds later it is armed, and the next walker next to it sets it off: every walker within the catch radius
// that no piece holds is killed, and the trap vanishes, opening its cell. Stopped walkers neither spring nor set it
// off. Its clips are played once and restarted, so that "not playing" comes between them.
public class SnapTrap : PoppablePiece, IUnit
{
    /// A walker on any of the four neighbouring cell centres is near.
    public const float kNearRadius = 1.1f;
    public const float kCatchRadius = 2.0f;
    /// Seconds from springing until armed.
    public const float kArmDelay = 2.0f;
    public const float kSnapSoundInterval = 0.7f;

    private Transform cachedTransform;
    /// The walker found by the last search.
    public Walker victim;
    public bool sprung;
    public bool armed;
    public float armTimer;
    public int cellX;
    public int cellZ;

    // The catch's snapshot of the walkers in reach, kept for the next trap's catch of the level.
    private static readonly List<Walker> caught = new List<Walker>();

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        cachedTransform = transform;
        baseScale = cachedTransform.localScale;
        Vector3 position = cachedTransform.position;
        cellX = Mathf.RoundToInt(position.x);
        cellZ = Mathf.RoundToInt(position.z);
        cachedTransform.position = new Vector3(cellX, 0.0f, cellZ);
        Fence.CloseCell(cellX, cellZ);
        Board.Instance.RegisterUnit(cellX, cellZ, this);
    }

    private void Update()
    {
        if (!solid)
            return;
        victim = WalkerRegistry.NearestWithin(cachedTransform.position, kNearRadius);
        if (victim != null && !victim.stopped)
        {
            if (!Playing() && !sprung)
            {
                Play(GameConstants.TrapTriggerClip);
                sprung = true;
                if (SoundBank.instance != null)
                    SoundPlayer.PlayThrottled(SoundBank.instance.trapSnap, kSnapSoundInterval);
            }
            if (armed)
            {
                Catch();
                return;
            }
        }
        if (!Playing() && sprung)
            Play(GameConstants.TrapArmedClip);
        if (sprung && !armed)
        {
            if (armTimer > kArmDelay)
                armed = true;
            else
                armTimer += Time.deltaTime;
        }
    }

    private bool Playing()
    {
        Animation clips = animation;
        return clips != null && clips.isPlaying;
    }

    private void Play(string clip)
    {
        Animation clips = animation;
        if (clips != null)
            clips.Play(clip);
    }

    /// Kills every walker in reach that no piece holds, then vanishes. The walkers are taken as they stand when the
    /// trap goes off: one that cannot be killed (held, falling) keeps its place in the registry, so searching anew
    /// after each kill would find it again and again and spare every walker registered after it.
    public void Catch()
    {
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.trapCatch);
        Vector3 centre = cachedTransform.position;
        caught.Clear();
        foreach (Walker w in WalkerRegistry.walkers)
        {
            if (w != null && Vector3.Distance(w.Position(), centre) <= kCatchRadius)
                caught.Add(w);
        }
        foreach (Walker w in caught)
        {
            victim = w;
            if (w == null || w.untouchable)
                continue;
            Vector3 at = w.Position();
            if (w.CompareTag(GameConstants.RescueWalkerTag))
            {
                LightFlash.Spawn(new Vector3(at.x, 0.3f, at.z), new Color(0.0f, 0.0f, 1.0f), 15.0f);
                if (PrefabBank.instance != null)
                    Effects.Spawn(PrefabBank.instance.catchEffect, at);
            }
            else
                Effects.Spawn(PrefabBank.PuffEffectPrefab, new Vector3(at.x, 0.2f, at.z));
            w.Remove();
        }
        caught.Clear();
        Vanish();
    }

    public void Vanish()
    {
        Fence.OpenCell(cellX, cellZ);
        Board.Instance.UnregisterUnit(cellX, cellZ);
        Effects.Spawn(PrefabBank.TrapVanishEffectPrefab, new Vector3(cellX, 0.4f, cellZ));
        LightFlash.Spawn(new Vector3(cellX, 1.0f, cellZ), new Color(1.0f, 0.0f, 0.0f), 15.0f);
        Destroy(gameObject);
    }

    public int GetKind()
    {
        return UnitKind.SnapTrap;
    }

    public override void SetSolid(bool value)
    {
        solid = value;
    }

    public override int GetPopStyle()
    {
        return 1;
    }

    public override int GetPopGroup()
    {
        return 2;
    }

    public override void SetVisible(bool value)
    {
        visible = value;
        PieceRenderers.SetAll(gameObject, value);
    }
}
