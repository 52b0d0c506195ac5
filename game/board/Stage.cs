using System.Collections.Generic;
using FenraEngine;

// One stage of a multi-stage level, numbered by its object's name. Laid out, it gives the level clock its time limit
// and places a bonus pickup on each of its markers (the objects below it, hidden in play). It is done once every
// pickup holds a rescue walker, or once every rescue walker still in play is held on one: then the player's arrows
// are cleared, the clock stops, the pickups let their walkers go (which restarts the clock) and the next stage is
// due. A done stage removes itself.
public class Stage : MonoBehaviour
{
    public GameObject padPrefab;
    public List<BonusPickup> pads = new List<BonusPickup>();
    private Transform cachedTransform;
    public int minutes = 0;
    public int seconds = 15;
    public new bool active;

    private int number = -1;
    private bool numberRead;

    private void Awake()
    {
        useGUILayout = false;
    }

    private Transform Cached()
    {
        if (cachedTransform == null)
            cachedTransform = transform;
        return cachedTransform;
    }

    /// Whether the object's name is a decimal number; the first call for a name that is not logs the error.
    public bool HasNumber()
    {
        if (!numberRead)
        {
            numberRead = true;
            int parsed;
            if (ObjectNames.TryDecimal(gameObject.name, out parsed))
                number = parsed;
            else
                Debug.LogError("Stage \"" + gameObject.name + "\" at " + ObjectNames.PathOf(Cached()) +
                               ": its name is no decimal number; the stage is skipped");
        }
        return number >= 0;
    }

    public int Number()
    {
        return HasNumber() ? number : -1;
    }

    private void Start()
    {
        Transform own = Cached();
        foreach (Component found in GetComponentsInChildren(typeof(Renderer)))
        {
            Renderer renderer = (Renderer)found;
            if (renderer.transform != own)
                renderer.enabled = false;
        }
    }

    public void Activate()
    {
        ClockDisplay.SetMinutes(minutes);
        ClockDisplay.SetSeconds(seconds);
        pads = new List<BonusPickup>();
        active = true;
        Transform own = Cached();
        foreach (Component found in GetComponentsInChildren(typeof(Transform)))
        {
            Transform marker = (Transform)found;
            if (marker == own)
                continue;
            Vector3 at = marker.position;
            GameObject pad = Effects.Spawn(padPrefab, new Vector3(at.x, 0.0f, at.z));
            BonusPickup pickup = pad != null ? pad.GetComponent<BonusPickup>() : null;
            if (pickup != null)
                pads.Add(pickup);
        }
    }

    private void Update()
    {
        if (!active)
            return;
        int holding = 0;
        foreach (BonusPickup pad in pads)
        {
            if (pad != null && pad.holding)
                holding++;
        }
        LevelDirector director = LevelDirector.Instance;
        if (holding > 0 && (holding == pads.Count || holding == director.walkerTotal - director.walkersLost))
            Complete();
    }

    public void Complete()
    {
        active = false;
        StageSequencer.currentStage += 1;
        StageSequencer.stagePending = true;
        StageSequencer.completedFrame = Time.frameCount;
        if (PlayerArrow.Count() > 0)
            LevelDirector.Instance.clearArrows = true;
        if (LevelClock.instance != null)
            LevelClock.instance.clockStopped = true;
        foreach (BonusPickup pad in pads)
        {
            if (pad != null)
                pad.releaseRequested = true;
        }
        Destroy(gameObject);
    }
}
