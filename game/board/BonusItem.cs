using System.Collections.Generic;
using FenraEngine;

// One item of a bonus chain: the pieces below it, which rescue walkers collect by walking close to them, one point
// of the level's bonus and 1000 points each. Collecting the last one completes the item: its board intro pops in, the
// camera moves, its gates open and close, its goals open and the chain brings out the next item. Its number is its
// object's name.
public class BonusItem : MonoBehaviour
{
    public const float kCollectRadius = 0.5f;
    public const float kModelHeight = 0.3f;
    public const int kPoints = 1000;

    public BoardIntro group;
    public List<Goal> goals = new List<Goal>();
    public List<Gate> gatesToOpen = new List<Gate>();
    public List<Gate> gatesToClose = new List<Gate>();
    public List<Transform> pieces = new List<Transform>();
    public BonusChain chain;
    private Transform cached;
    public float zoom;
    public float panX;
    public float panY;
    public bool opensChainGoal;
    public new bool active;

    private int number = -1;
    private bool numberRead;

    private void Awake()
    {
        useGUILayout = false;
    }

    /// Whether the object's name is a whole number; the first call for a name that is not logs the error.
    public bool HasNumber()
    {
        if (!numberRead)
        {
            numberRead = true;
            int parsed;
            if (int.TryParse(gameObject.name, out parsed) && parsed >= 0)
                number = parsed;
            else
                Debug.LogError("Bonus item \"" + gameObject.name + "\" at " + PathOf(transform) +
                               ": its name is no whole number; the item is skipped");
        }
        return number >= 0;
    }

    public int Number()
    {
        return HasNumber() ? number : -1;
    }

    private static string PathOf(Transform node)
    {
        string path = node.gameObject.name;
        for (Transform up = node.parent; up != null; up = up.parent)
            path = up.gameObject.name + "/" + path;
        return path;
    }

    /// The transforms below the item at any depth; the chain may bring the item out before the item has started.
    private List<Transform> AllPieces()
    {
        Transform own = transform;
        List<Transform> found = new List<Transform>();
        foreach (Component part in GetComponentsInChildren(typeof(Transform)))
        {
            Transform piece = (Transform)part;
            if (piece != own)
                found.Add(piece);
        }
        return found;
    }

    private void Start()
    {
        cached = transform;
        if (cached.parent != null)
            chain = cached.parent.GetComponent<BonusChain>();
        LevelDirector director = LevelDirector.Instance;
        foreach (Transform piece in AllPieces())
        {
            director.bonusTotal += 1;
            Renderer renderer = piece.GetComponent<Renderer>();
            if (renderer != null)
                renderer.enabled = false;
        }
    }

    /// Brings the item out: its pieces become collectable, each with the bonus model floating over it.
    public void SpawnNext()
    {
        pieces = new List<Transform>();
        active = true;
        foreach (Transform piece in AllPieces())
        {
            pieces.Add(piece);
            Vector3 at = piece.position;
            GameObject model = Effects.Spawn(PrefabBank.BonusItemPrefab, new Vector3(at.x, kModelHeight, at.z));
            if (model != null)
                model.transform.parent = piece;
        }
    }

    private void Update()
    {
        if (!active)
            return;
        // Backwards, so that pieces collected in one frame all count.
        for (int i = pieces.Count - 1; i >= 0; i--)
        {
            Transform piece = pieces[i];
            if (piece == null)
                continue;
            Walker walker = WalkerRegistry.NearestWithin(piece.position, kCollectRadius);
            if (walker != null && walker.tag == GameConstants.RescueWalkerTag)
                Collect(i);
        }
    }

    public void Collect(int index)
    {
        if (index < 0 || index >= pieces.Count)
            return;
        Transform piece = pieces[index];
        Vector3 at = piece.position;
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.bonusCollect);
        Effects.Spawn(PrefabBank.BonusCollectedEffectPrefab, at);
        pieces.RemoveAt(index);
        Destroy(piece.gameObject);
        if (pieces.Count == 0)
            Complete();
        LevelDirector.Instance.bonusCollected += 1;
        ScoreCounter.AddPoints(kPoints, at);
    }

    private void Complete()
    {
        if (group != null)
            group.showBoard = true;
        CameraRig.Zoom(zoom);
        CameraRig.Pan(panX, panY);
        foreach (Gate gate in gatesToOpen)
        {
            if (gate != null)
                gate.RequestOpen();
        }
        foreach (Gate gate in gatesToClose)
        {
            if (gate != null)
                gate.RequestClose();
        }
        BonusChain.current += 1;
        BonusChain.pending = true;
        if (opensChainGoal && chain != null && chain.goal != null)
            chain.goal.Open();
        foreach (Goal goal in goals)
        {
            if (goal != null)
                goal.Open();
        }
    }
}
