using FenraEngine;

// Holds `count` hidden copies of a walker and lets them out one by one, the first `firstDelay` seconds after it
// opens and each further one `interval` later, then removes itself. Below a board intro it opens when that intro
// is asked to show its board; elsewhere at once.
public class WalkerSpawner : MonoBehaviour
{
    public GameObject prefab;
    public BoardIntro gate;
    private Transform cached;
    public GameObject[] copies = new GameObject[0];
    public int count;
    public float firstDelay = 0.5f;
    public float interval = 0.5f;
    public int releasedCount = 0;
    public float timer = 0.0f;
    public bool started = false;
    public bool open = false;

    private void Awake()
    {
        useGUILayout = false;
        if (prefab != null && prefab.tag == GameConstants.RescueWalkerTag)
            LevelDirector.Instance.spawnPoint = transform.position;
    }

    private void Start()
    {
        cached = transform;
        LevelDirector.SetChildRenderers(cached, false);
        Transform parent = cached.parent;
        if (parent != null && parent.tag != GameConstants.BoardTag)
            parent = parent.parent;
        if (parent != null && parent.tag == GameConstants.BoardTag)
            gate = parent.GetComponent<BoardIntro>();
        if (gate == null)
            open = true;
        MakeCopies();
    }

    private void MakeCopies()
    {
        int made = prefab != null && count > 0 ? count : 0;
        copies = new GameObject[made];
        if (made == 0)
            return;
        Vector3 angles = prefab.transform.eulerAngles;
        Quaternion rotation = Quaternion.Euler(angles.x, cached.eulerAngles.y, angles.z);
        for (int i = 0; i < made; i++)
        {
            // Active, so that it starts, registers and counts itself while hidden.
            GameObject copy = Effects.Spawn(prefab, cached.position, rotation);
            copies[i] = copy;
            PieceRenderers.SetAll(copy, false);
        }
    }

    private void Update()
    {
        if (!open)
            open = gate != null && gate.showBoard;
        if (!open)
            return;
        if (!started)
        {
            timer += Time.deltaTime;
            if (timer >= firstDelay)
            {
                // Pre-set to the interval, so the first copy comes out in this frame.
                timer = interval;
                started = true;
            }
        }
        if (!started)
            return;
        timer += Time.deltaTime;
        if (timer < interval)
            return;
        timer = 0.0f;
        if (releasedCount < copies.Length)
            ReleaseCopy(copies[releasedCount]);
        releasedCount += 1;
        if (releasedCount >= copies.Length)
            Destroy(gameObject);
    }

    private void ReleaseCopy(GameObject copy)
    {
        // A copy removed before its turn (a hazard, a creature) leaves nothing to release.
        if (copy == null)
            return;
        PieceRenderers.SetAll(copy, true);
        Walker walker = copy.GetComponent<Walker>();
        if (walker != null)
            walker.Release();
        Vector3 at = cached.position;
        Effects.Spawn(PrefabBank.PuffEffectPrefab, new Vector3(at.x, 0.4f, at.z));
        if (SoundBank.instance != null)
            SoundPlayer.PlayThrottled(SoundBank.instance.teleportOut, 0.1f);
    }
}
