using FenraEngine;

// A short-lived flying hunter that an alarm pad calls up: it hovers where it appeared for a moment, cries, picks one
// prey, flies straight at it, hits it and vanishes in a burst. It hits at most one prey; with none to pick, or once
// its prey is gone, it vanishes without a hit.
public class Predator : MonoBehaviour
{
    /// The state operation the per-frame handler runs.
    public delegate void PredatorState();

    /// Seconds of hovering before the cry.
    public const float kWaitTime = 0.7f;
    public const float kSpawnHeight = 0.5f;
    public const float kSpeed = 5.0f;
    /// The turn toward the prey eases at this rate.
    public const float kTurnRate = 2.0f;
    /// It never flies lower.
    public const float kLowest = 0.4f;
    /// Prey this far away or farther is never chosen (the priority prey excepted).
    public const float kRange = 500.0f;

    public PredatorState state;
    private Transform cachedTransform;
    public Transform preyTransform;
    public IPrey prey;
    /// Seconds spent waiting.
    public float waitTimer;

    /// A predator over the point, turned as its prefab is; null when the scene's bank has none.
    public static Predator Spawn(Vector3 p)
    {
        GameObject prefab = PrefabBank.PredatorPrefab;
        if (prefab == null)
            return null;
        GameObject copy = Effects.Spawn(prefab, new Vector3(p.x, kSpawnHeight, p.z), prefab.transform.rotation);
        if (copy == null)
            return null;
        Predator predator = copy.AddComponent<Predator>();
        copy.transform.position = new Vector3(p.x, kSpawnHeight, p.z);
        return predator;
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        cachedTransform = transform;
        state = Wait;
    }

    private void Update()
    {
        if (state != null)
            state();
    }

    private Transform Cached()
    {
        if (cachedTransform == null)
            cachedTransform = transform;
        return cachedTransform;
    }

    public void Wait()
    {
        waitTimer += Time.deltaTime;
        if (!(kWaitTime < waitTimer))
            return;
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.hazardLaunch);
        waitTimer = 0.0f;
        FindPrey();
        // Also after a choice that found nothing: the predator is gone at the end of this frame.
        state = Hunt;
    }

    /// The priority prey when there is one, else the nearest untargeted prey within range (the first of equals in
    /// the engine's order); vanishes when there is none.
    public void FindPrey()
    {
        preyTransform = null;
        Vector3 own = Cached().position;
        GameObject candidate = GameObject.FindWithTag(GameConstants.PreyFirstTag);
        if (candidate == null)
        {
            float best = kRange;
            // None at all when the project does not define the tag.
            GameObject[] tagged = GameObject.FindGameObjectsWithTag(GameConstants.PreyTag);
            foreach (GameObject each in tagged ?? new GameObject[0])
            {
                float d = LevelDirector.Distance(each.transform.position, own);
                IPrey found = PreyOf(each);
                if (found != null && !found.IsTargeted() && d < best)
                {
                    best = d;
                    candidate = each;
                }
            }
        }
        if (candidate != null)
        {
            prey = PreyOf(candidate);
            if (prey != null)
            {
                prey.SetTargeted(true);
                preyTransform = candidate.transform;
                Cached().LookAt(preyTransform);
            }
        }
        if (prey == null)
            Vanish();
    }

    /// The object's first script component, when it is prey.
    public static IPrey PreyOf(GameObject target)
    {
        return target.GetComponent(typeof(MonoBehaviour)) as IPrey;
    }

    public void Hunt()
    {
        // The prey has been destroyed: saved, fallen or caught by something else.
        if (preyTransform == null)
        {
            Vanish();
            return;
        }
        Transform own = Cached();
        Vector3 target = preyTransform.position;
        float d0 = LevelDirector.Distance(own.position, target);
        float dt = Time.deltaTime;
        own.rotation = Quaternion.Slerp(own.rotation, Quaternion.LookRotation(target - own.position), kTurnRate * dt);
        own.position = own.position + own.forward * (kSpeed * dt);
        Vector3 position = own.position;
        if (position.y < kLowest)
            own.position = new Vector3(position.x, kLowest, position.z);
        float d1 = LevelDirector.Distance(own.position, target);
        // Reached, or passed: the distance grew this frame.
        if (d1 < preyTransform.lossyScale.x || d0 < d1)
        {
            prey.Kill();
            Vanish();
        }
    }

    public void Vanish()
    {
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.trapCatch);
        Effects.Spawn(PrefabBank.ExplosionEffectPrefab, Cached().position);
        Destroy(gameObject);
    }
}
