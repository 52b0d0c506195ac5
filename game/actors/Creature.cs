using System.Collections.Generic;
using FenraEngine;

// The base of the creatures that move freely over the board, off the grid: a call at random intervals, a second of
// backing away when a predator hits it, and the prey mark predators choose by. It also keeps the level's list of
// pieces creatures may break: every breakable piece enters it when it starts, and a break takes the piece out.
public class Creature : MonoBehaviour, IPrey
{
    public const float kFirstCallMin = 10.0f;
    public const float kFirstCallMax = 30.0f;
    public const float kCallMin = 7.0f;
    public const float kCallMax = 15.0f;
    public const float kRecoilSpeed = 1.5f;
    public const float kRecoilTime = 1.0f;
    /// Pieces closer than this (strictly) are broken.
    public const float kBreakRadius = 3.5f;
    public const float kFlashHeight = 0.3f;
    public const float kFlashRange = 15.0f;

    protected Transform cached;
    /// Set by a hit; while set the creature backs away.
    public bool recoiling = false;
    /// While set the call timer stands still.
    public bool callSuspended = false;
    public float callElapsed = 0.0f;
    public float callInterval = 0.0f;
    public float recoilTime = 0.0f;
    /// A predator has chosen this creature; never cleared by the creature.
    public bool targeted = false;

    protected virtual void Awake()
    {
        useGUILayout = false;
    }

    public virtual void Start()
    {
        cached = transform;
        callInterval = Random.Range(kFirstCallMin, kFirstCallMax);
    }

    public virtual void Update()
    {
        UpdateCall();
        UpdateRecoil();
    }

    protected Transform Cached()
    {
        if (cached == null)
            cached = transform;
        return cached;
    }

    private void UpdateCall()
    {
        if (callSuspended)
            return;
        callElapsed += Time.deltaTime;
        if (callInterval < callElapsed)
        {
            callInterval = Random.Range(kCallMin, kCallMax);
            callElapsed = 0.0f;
            SetScared(false);
        }
    }

    // A hit during a recoil restarts nothing: the running one goes on.
    private void UpdateRecoil()
    {
        if (!recoiling)
            return;
        Transform own = Cached();
        own.position = own.position - own.forward * (kRecoilSpeed * Time.deltaTime);
        recoilTime += Time.deltaTime;
        if (recoilTime > kRecoilTime)
        {
            recoiling = false;
            recoilTime = 0.0f;
        }
    }

    // [SECTION] Prey

    /// A predator's hit: the creature backs away and cries out.
    public virtual void Kill()
    {
        recoiling = true;
        SetScared(true);
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.creatureHit);
    }

    public bool IsTargeted()
    {
        return targeted;
    }

    public void SetTargeted(bool value)
    {
        targeted = value;
    }

    /// Unless silent, the creature calls.
    public void SetScared(bool silent)
    {
        if (!silent && SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.creatureCall);
    }

    // [SECTION] What creatures share

    /// Turns toward the walker in the ground plane by 2 × the frame time, then moves on along the facing; with no
    /// walker it keeps going straight.
    protected void SteerAndMove(Transform walker, float speed)
    {
        Transform own = Cached();
        if (walker != null)
        {
            Vector3 at = own.position;
            Vector3 to = walker.position;
            Vector3 flat = new Vector3(to.x, 0.0f, to.z) - new Vector3(at.x, 0.0f, at.z);
            // Straight above or below the walker there is no way to face; the facing stays.
            if (flat.x != 0.0f || flat.z != 0.0f)
                own.rotation = Quaternion.Slerp(own.rotation, Quaternion.LookRotation(flat), 2.0f * Time.deltaTime);
        }
        own.position = own.position + own.forward * (speed * Time.deltaTime);
    }

    /// The target's walker, looked up once it is needed; null for a target that is no walker.
    protected static Walker WalkerOf(Transform target, Walker known)
    {
        if (known != null || target == null)
            return known;
        return target.GetComponent<Walker>();
    }

    /// The walker is caught: a flash and an effect where it stands, then it goes (counted as its kind says).
    protected static void Catch(Walker walker)
    {
        Vector3 p = walker.Position();
        LightFlash.Spawn(new Vector3(p.x, kFlashHeight, p.z), new Color(0.0f, 0.0f, 1.0f), kFlashRange);
        if (PrefabBank.instance != null)
            Effects.Spawn(PrefabBank.instance.catchEffect, p);
        walker.Remove();
        if (SoundBank.instance != null)
            SoundPlayer.PlayRandom(SoundBank.instance.hazardHits);
    }

    /// Breaks the listed pieces within reach, in list order; with onlyFencesAndBlocks only fences and blocks. A piece
    /// destroyed without leaving the list is passed over.
    protected void BreakNearby(bool onlyFencesAndBlocks)
    {
        List<IBreakable> list = LevelDirector.Instance.breakables;
        Vector3 own = Cached().position;
        int i = 0;
        while (i < list.Count)
        {
            IBreakable piece = list[i];
            if (!Breakable(piece, onlyFencesAndBlocks))
            {
                i++;
                continue;
            }
            Vector3 at = piece.GetTransform().position;
            if (!(LevelDirector.Distance(own, at) < kBreakRadius))
            {
                i++;
                continue;
            }
            Effects.Spawn(PrefabBank.PuffEffectPrefab, at);
            if (SoundBank.instance != null)
                SoundPlayer.PlayRandom(SoundBank.instance.pieceBreaks);
            Break(piece);
            // The broken piece left the list, so the next one now stands at i.
            if (i < list.Count && list[i] == piece)
                i++;
        }
    }

    private static bool Breakable(IBreakable piece, bool onlyFencesAndBlocks)
    {
        Object engineObject = piece as Object;
        if (piece == null || (!ReferenceEquals(engineObject, null) && engineObject == null))
            return false;
        if (!onlyFencesAndBlocks)
            return true;
        IUnit unit = piece as IUnit;
        if (unit == null)
            return false;
        int kind = unit.GetKind();
        return kind == UnitKind.Fence || kind == UnitKind.BlockTile;
    }

    // [SECTION] The breakable list

    /// Puts the piece on the level's list of pieces that creatures may break.
    public static void RegisterBreakable(IBreakable piece)
    {
        LevelDirector.Instance.breakables.Add(piece);
    }

    /// Breaks the piece and takes it off the list.
    public static void Break(IBreakable piece)
    {
        piece.Break();
        LevelDirector.Instance.breakables.Remove(piece);
    }
}
