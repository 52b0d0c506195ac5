using FenraEngine;

// A creature that flies after the tracked walker breaking every breakable piece in reach. The hit that brings its
// hits to hitsToDive sends it diving out of the level in slow motion, shaking the camera with bursts; on the way
// down it opens the level's goal and gives the clock back its normal pace, and far below it is gone.
public class FlyingCreature : Creature
{
    public const float kSpeed = 1.2f;
    public const float kDiveSpeed = 4.0f;
    public const float kDiveTimeScale = 0.5f;
    public const float kBurstInterval = 0.4f;
    public const float kBurstSpread = 2.0f;
    public const float kShake = 55.0f;
    /// Below this height the goal opens; below kGoneHeight the creature is gone.
    public const float kGoalHeight = -5.0f;
    public const float kGoneHeight = -20.0f;

    /// The object whose animation plays the flapping from the start.
    public Component model;
    public int hitsToDive = 5;
    public int hits = 0;
    public bool diving = false;
    public bool goalReleased = false;
    public float burstTimer = 0.0f;
    // The dive slowed the clock and it has not been given back yet.
    private bool slowedClock;

    public override void Start()
    {
        base.Start();
        SetScared(false);
        if (model != null && model.animation != null)
            model.animation.Play();
    }

    public override void Update()
    {
        base.Update();
        if (diving)
            UpdateDive();
        if (!diving)
            Fly();
    }

    public void Fly()
    {
        SteerAndMove(LevelDirector.Instance.trackedWalker, kSpeed);
        BreakNearby(false);
    }

    /// A predator's hit. Only the hit that starts the dive slows the clock: later ones, also after the goal has
    /// given the pace back, leave it as it is.
    public override void Kill()
    {
        base.Kill();
        hits += 1;
        if (hits < hitsToDive || diving)
            return;
        diving = true;
        callSuspended = true;
        Time.timeScale = kDiveTimeScale;
        slowedClock = true;
    }

    public void UpdateDive()
    {
        Transform own = Cached();
        Camera main = Camera.main;
        if (main != null)
        {
            Vector3 at = own.position;
            Vector3 look = main.transform.position - new Vector3(at.x, 0.0f, at.z);
            if (look != Vector3.zero)
                own.rotation = Quaternion.Slerp(own.rotation, Quaternion.LookRotation(look), Time.deltaTime);
        }
        own.position = own.position - own.up * (kDiveSpeed * Time.deltaTime);
        if (burstTimer <= 0.0f)
        {
            Burst(main);
            burstTimer = kBurstInterval;
        }
        else
            burstTimer -= Time.deltaTime;
        float y = own.position.y;
        if (!goalReleased && y < kGoalHeight)
        {
            goalReleased = true;
            if (Goal.Instance != null)
                Goal.Instance.Open();
            RestoreClock();
        }
        if (y < kGoneHeight)
            Destroy(gameObject);
    }

    private void Burst(Camera main)
    {
        CameraRig.Shake(main, kShake);
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.trapCatch);
        Vector3 q = Cached().position + Random.onUnitSphere * kBurstSpread;
        Effects.Spawn(PrefabBank.ExplosionEffectPrefab, q);
        LightFlash.Spawn(q, new Color(0.0f, 0.0f, 1.0f), kFlashRange);
    }

    private void RestoreClock()
    {
        if (!slowedClock)
            return;
        slowedClock = false;
        Time.timeScale = 1.0f;
    }

    // Gone before the goal gave the pace back (the scene ended mid-dive, or something destroyed it): the slow
    // motion must not outlive the creature.
    private void OnDestroy()
    {
        RestoreClock();
    }
}
