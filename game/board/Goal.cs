using FenraEngine;

// Where rescue walkers are saved; the level is won once every walker is saved or lost. It takes walkers only once
// registered on its cell: at level start by its owner (a bonus chain or a stage sequencer), or when it has dropped in
// after being opened. The drop-in lowers an object from above, shaking the camera until it lands on the goal.
public class Goal : MonoBehaviour, IUnit, IEnterable
{
    public const float kDropHeight = 15.0f;
    public const float kDropSpeed = 7.0f;
    /// Below this height the drop object has landed.
    public const float kLandHeight = -1.3f;
    /// Below this height the drop object is gone.
    public const float kGoneHeight = -10.0f;
    public const float kShake = 25.0f;
    public const int kSavePoints = 5000;
    public const float kEffectHeight = 0.3f;
    public const float kFlashRange = 15.0f;

    public static Goal Instance;

    public GameObject dropPrefab;
    public GameObject landingEffectPrefab;
    private Transform cached;
    public GameObject dropObject;
    public bool opened = false;
    public bool landed = false;
    public bool appearing = false;
    public bool done = false;

    private void Awake()
    {
        Instance = this;
        useGUILayout = false;
    }

    private void Start()
    {
        cached = transform;
    }

    private Transform Cached()
    {
        if (cached == null)
            cached = transform;
        return cached;
    }

    /// Shows or hides the goal: its spinning parts run or stand and its renderers draw or not. Shown, it is also
    /// registered, and from then on takes walkers.
    public static void SetActive(Goal goal, bool v)
    {
        if (goal == null)
            return;
        foreach (Component found in goal.GetComponentsInChildren(typeof(Spinner)))
            ((Spinner)found).enabled = v;
        PieceRenderers.SetAll(goal.gameObject, v);
        if (v)
            Register(goal);
    }

    /// Takes the player arrow off the goal's cell and registers the goal there.
    public static void Register(Goal goal)
    {
        Vector3 position = goal.Cached().position;
        int x = Mathf.RoundToInt(position.x);
        int z = Mathf.RoundToInt(position.z);
        PlayerArrow.RemoveAt(x, z);
        Board.Instance.RegisterUnit(x, z, goal);
    }

    /// Starts the drop-in; later calls do nothing.
    public void Open()
    {
        if (opened)
            return;
        opened = true;
        appearing = true;
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.goalOpened);
    }

    private void Update()
    {
        if (!appearing || done)
            return;
        Vector3 position = Cached().position;
        if (dropObject == null)
        {
            dropObject = Effects.Spawn(dropPrefab, new Vector3(position.x + 0.5f, kDropHeight, position.z + 0.5f));
            if (dropObject == null)
            {
                // Nothing to drop: the goal lands at once.
                Land(position);
                done = true;
                return;
            }
        }
        Transform drop = dropObject.transform;
        Vector3 at = drop.position;
        drop.position = new Vector3(at.x, at.y - kDropSpeed * Time.deltaTime, at.z);
        float height = drop.position.y;
        if (height < kLandHeight && !landed)
            Land(position);
        if (height > kLandHeight)
            CameraRig.Shake(Camera.main, kShake);
        if (height < kGoneHeight)
        {
            Destroy(dropObject);
            dropObject = null;
            done = true;
        }
    }

    private void Land(Vector3 position)
    {
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.goalLanded);
        SetActive(this, true);
        landed = true;
        Effects.Spawn(landingEffectPrefab, new Vector3(position.x, 0.0f, position.z));
    }

    public int GetKind()
    {
        return UnitKind.Goal;
    }

    /// A walker reaching the goal is saved: removed without counting as lost, and the level is won once every
    /// walker is accounted for. A walker whose removal is refused (while untouchable) is not saved.
    public void OnEnter(GridMover mover)
    {
        Walker walker = mover as Walker;
        if (walker == null)
            return;
        LevelDirector director = LevelDirector.Instance;
        director.justSaved = true;
        if (!walker.Remove())
        {
            director.justSaved = false;
            return;
        }
        // A walker whose removal hook does not consume the mark (not a rescue walker) must not hide a later loss.
        director.justSaved = false;
        director.walkersSaved += 1;
        if (director.walkersSaved + director.walkersLost == director.walkerTotal && LevelMenu.instance != null)
            LevelMenu.instance.Win();
        Vector3 position = Cached().position;
        Vector3 effectAt = new Vector3(position.x, kEffectHeight, position.z);
        Effects.Spawn(PrefabBank.PuffEffectPrefab, effectAt);
        LightFlash.Spawn(effectAt, new Color(0.0f, 0.0f, 1.0f), kFlashRange);
        SoundBank sounds = SoundBank.instance;
        if (sounds != null)
            SoundPlayer.Play(sounds.teleportIn);
        ScoreCounter.AddPoints(kSavePoints, position);
        if (sounds != null)
            SoundPlayer.PlayRandom(sounds.savedVoices);
    }
}
