using FenraEngine;

// The walkers the player must bring to the goal: fast, reacting to almost every piece, counted by the level as
// saved or lost, held by pads and boosted, with a marker bobbing above them that faces the camera.
public class RescueWalker : Walker, IBreakable
{
    public const float kSpeed = 1.8f;
    public static readonly int[] kReactsTo = {
        UnitKind.PlayerArrow, UnitKind.TurningArrow, UnitKind.DirectionPad, UnitKind.AxisBouncer,
        UnitKind.Reverser, UnitKind.Unplaced, UnitKind.PressurePlate, UnitKind.Vortex, UnitKind.Teleporter,
        UnitKind.StopPad, UnitKind.Goal, UnitKind.BonusPickup, UnitKind.BoostPad, UnitKind.AlarmPad,
        UnitKind.SceneExit};

    public Transform marker;
    public Transform cameraTransform;
    public bool held = false;
    public float markerBaseHeight;
    public float bob = 0.0f;
    public bool bobDown = false;
    /// The last decision did not start a move.
    public bool idle = false;
    public float boostTime = 0.0f;
    /// 0 when not boosting.
    public float speedBeforeBoost = 0.0f;

    public override void Start()
    {
        speed = kSpeed;
        InitFromTransform();
        base.Start();
        reactsTo = kReactsTo;
        LevelDirector director = LevelDirector.Instance;
        if (director.trackedWalker == null)
            director.trackedWalker = transform;
        director.walkerTotal += 1;
        if (LevelClock.instance != null && LevelClock.instance.clockStopped)
            LevelClock.instance.clockStopped = false;
        Camera main = Camera.main;
        cameraTransform = main != null ? main.transform : null;
        if (marker != null)
            markerBaseHeight = marker.localPosition.y;
    }

    private void FixedUpdate()
    {
        if (!released)
            return;
        Step();
        UpdateBoost();
    }

    private void Update()
    {
        if (released)
            UpdateMarker();
    }

    public void SetHeld(bool v)
    {
        held = v;
        SetStopped(v);
    }

    /// A boost during another restarts the time with the new speed and keeps the speed from before the first.
    public void Boost(float duration, float boostSpeed)
    {
        if (speedBeforeBoost == 0.0f)
            speedBeforeBoost = speed;
        speed = boostSpeed;
        boostTime = duration;
    }

    public void UpdateBoost()
    {
        if (boostTime <= 0.0f)
            return;
        boostTime -= Time.deltaTime;
        if (boostTime <= 0.0f)
        {
            speed = speedBeforeBoost;
            speedBeforeBoost = 0.0f;
        }
    }

    /// The bob's rate and top: quick and high while walking, slow and low while held or idle.
    public float BobRate()
    {
        return held || idle ? 0.5f : 5.0f * speed;
    }

    public float BobTop()
    {
        return held || idle ? 0.5f : 1.5f;
    }

    private void UpdateMarker()
    {
        if (marker == null)
            return;
        if (cameraTransform != null)
            marker.LookAt(cameraTransform);
        float rate = BobRate();
        float top = BobTop();
        bob += (bobDown ? -rate : rate) * Time.deltaTime;
        Vector3 local = marker.localPosition;
        marker.localPosition = new Vector3(local.x, Position().y + markerBaseHeight + bob, local.z);
        if (!bobDown && bob > top)
            bobDown = true;
        else if (bobDown && bob <= 0.0f)
            bobDown = false;
    }

    protected override void OnFall()
    {
        if (rigidbody != null)
            rigidbody.AddRelativeTorque(new Vector3(0.0f, 190.0f, 0.0f));
        if (SoundBank.instance != null)
            SoundPlayer.PlayRandom(SoundBank.instance.hazardHits);
    }

    /// The loss accounting: the walker the goal has just saved is not lost; the last walker to be accounted for
    /// loses the level when it is lost.
    protected override void OnRemoved()
    {
        LevelDirector director = LevelDirector.Instance;
        if (director.trackedWalker == transform)
            director.trackedWalker = null;
        if (director.justSaved)
        {
            director.justSaved = false;
            return;
        }
        director.walkersLost += 1;
        // A level that ends at a scene exit leads out once the walkers still in play are all there.
        SceneExit.NoteLoss();
        if (director.walkersSaved + director.walkersLost == director.walkerTotal && LevelMenu.instance != null)
            LevelMenu.instance.Lose();
    }

    protected override void OnWalk()
    {
        idle = false;
        if (!stopped && animation != null)
            animation.Play(GameConstants.WalkClip);
    }

    protected override void OnIdle()
    {
        idle = true;
        if (animation != null)
            animation.Stop();
    }

    public void Break()
    {
        Remove();
    }

    public Transform GetTransform()
    {
        return transform;
    }
}
