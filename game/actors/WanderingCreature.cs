using FenraEngine;

// A creature that lies still until its walker comes to its wake-up point, then glides after that walker without
// turning, showing the way it goes with a pose and an indicator, breaking the fences and blocks around it and
// catching the walker once it is close.
public class WanderingCreature : Creature
{
    public const float kWakeDistance = 0.5f;
    /// Half the side of the square in which the walker is caught (strictly inside).
    public const float kCatchReach = 2.3f;
    /// The limits of the heading bands, in radians.
    public const float kNarrowBand = 0.75f;
    public const float kWideBand = 2.25f;

    public const int kPoseRest = 0;
    public const int kPosePlusZ = 1;
    public const int kPosePlusX = 2;
    public const int kNoPose = 3;

    public const int kHeadingNone = 0;
    public const int kHeadingPlusZ = 1;
    public const int kHeadingPlusX = 2;
    public const int kHeadingMinusZ = 3;
    public const int kHeadingMinusX = 4;

    /// The object whose animation plays the pose clips.
    public Component model;
    /// Toward +Z, +X, -Z and -X, in that order.
    public Behaviour[] indicators = new Behaviour[4];
    /// Marks the wake-up point; gone once the creature starts.
    public Transform homeMarker;
    /// The walker it follows and catches; the tracked walker when none is set.
    public Transform target;
    public Walker targetWalker;
    /// The fraction of the remaining way covered a second.
    public float followRate = 0.3f;
    public int pose = kNoPose;
    /// Progress through the current pose's clips.
    public int animationStep = 0;
    public int heading = kHeadingNone;
    public bool active = false;
    public Vector3 homePosition;

    public override void Start()
    {
        base.Start();
        callSuspended = true;
        if (homeMarker != null)
        {
            homePosition = homeMarker.position;
            Destroy(homeMarker.gameObject);
        }
        else
        {
            Debug.LogWarning("A wandering creature without a home marker wakes where it stands");
            homePosition = Cached().position;
        }
    }

    public override void Update()
    {
        base.Update();
        if (target == null)
            target = LevelDirector.Instance.trackedWalker;
        WaitForTarget();
        if (!active)
            return;
        AnimatePlusZ();
        AnimatePlusX();
        AnimateRest();
        UpdateHeading();
        FollowTarget();
        BreakNearby(true);
        CatchWalker();
    }

    public void WaitForTarget()
    {
        if (!active && target != null && LevelDirector.Distance(target.position, homePosition) <= kWakeDistance)
            Wake();
    }

    public void Wake()
    {
        callSuspended = false;
        active = true;
        SetScared(false);
    }

    public void ShowIndicator(int index)
    {
        if (indicators == null)
            return;
        for (int i = 0; i < indicators.Length; i++)
        {
            if (indicators[i] != null)
                indicators[i].enabled = i == index;
        }
    }

    /// The heading band of an angle from Atan2(dx, dz): 0 points along +Z, π/2 along +X.
    public static int HeadingOf(float angle)
    {
        if (angle > -kNarrowBand && angle < kNarrowBand)
            return kHeadingPlusZ;
        if (angle >= kNarrowBand && angle < kWideBand)
            return kHeadingPlusX;
        if (angle >= kWideBand || angle < -kWideBand)
            return kHeadingMinusZ;
        return kHeadingMinusX;
    }

    public void UpdateHeading()
    {
        if (target == null)
            return;
        Vector3 own = Cached().position;
        Vector3 to = target.position;
        int next = HeadingOf(Mathf.Atan2(to.x - own.x, to.z - own.z));
        int nextPose = next == kHeadingPlusZ ? kPosePlusZ : next == kHeadingPlusX ? kPosePlusX : kPoseRest;
        if (nextPose != pose)
        {
            pose = nextPose;
            animationStep = 0;
        }
        if (next != heading)
        {
            heading = next;
            ShowIndicator(heading - 1);
        }
    }

    public void FollowTarget()
    {
        if (target == null)
            return;
        Transform own = Cached();
        own.position = own.position + (target.position - own.position) * (followRate * Time.deltaTime);
    }

    public void CatchWalker()
    {
        if (target == null)
            return;
        targetWalker = WalkerOf(target, targetWalker);
        if (targetWalker == null || targetWalker.untouchable)
            return;
        Vector3 own = Cached().position;
        Vector3 at = target.position;
        if (LevelDirector.Distance1(at.x, own.x) < kCatchReach && LevelDirector.Distance1(at.z, own.z) < kCatchReach)
            Catch(targetWalker);
    }

    // [SECTION] Poses

    private Animation Clips()
    {
        return model != null ? model.animation : null;
    }

    private static bool PlayingX(Animation clips)
    {
        return clips.IsPlaying(GameConstants.CreatureRaiseX) || clips.IsPlaying(GameConstants.CreatureHoldX) ||
               clips.IsPlaying(GameConstants.CreatureLowerX);
    }

    private static bool PlayingZ(Animation clips)
    {
        return clips.IsPlaying(GameConstants.CreatureRaiseZ) || clips.IsPlaying(GameConstants.CreatureHoldZ) ||
               clips.IsPlaying(GameConstants.CreatureLowerZ);
    }

    public void AnimatePlusZ()
    {
        if (pose == kPosePlusZ)
            Raise(GameConstants.CreatureLowerX, true, GameConstants.CreatureRaiseZ, GameConstants.CreatureHoldZ);
    }

    public void AnimatePlusX()
    {
        if (pose == kPosePlusX)
            Raise(GameConstants.CreatureLowerZ, false, GameConstants.CreatureRaiseX, GameConstants.CreatureHoldX);
    }

    // The other pose is lowered if it still shows, then this one is raised and held, each clip once its
    // predecessor has ended.
    private void Raise(string lowerOther, bool otherIsX, string raise, string hold)
    {
        Animation clips = Clips();
        if (clips == null)
            return;
        switch (animationStep)
        {
        case 0:
            if (otherIsX ? PlayingX(clips) : PlayingZ(clips))
                clips.Play(lowerOther);
            animationStep = 1;
            break;
        case 1:
            if (!clips.isPlaying)
            {
                clips.Play(raise);
                animationStep = 2;
            }
            break;
        case 2:
            if (!clips.isPlaying)
            {
                clips.Play(hold);
                animationStep = 3;
            }
            break;
        }
    }

    /// Lowers whichever pose is up; while nothing plays there is nothing to lower, and it waits.
    public void AnimateRest()
    {
        if (pose != kPoseRest || animationStep != 0)
            return;
        Animation clips = Clips();
        if (clips == null || !clips.isPlaying)
            return;
        clips.Play(PlayingX(clips) ? GameConstants.CreatureLowerX : GameConstants.CreatureLowerZ);
        animationStep = 1;
    }
}
