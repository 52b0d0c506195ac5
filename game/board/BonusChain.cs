using System.Collections.Generic;
using FenraEngine;

// The level's chain of bonus items, numbered 0, 1, 2 by their object names: it brings out one item at a time, the
// next once the one before is complete, and sounds once after the last. It also owns the goal: shown at start when
// there is no item and the goal is not kept hidden, hidden otherwise until something opens it.
public class BonusChain : MonoBehaviour
{
    public Goal goal;
    public List<BonusItem> items = new List<BonusItem>();
    public bool goalHidden;
    public int lastIndex = 0;

    public static int current;
    public static bool pending;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        items.Clear();
        lastIndex = 0;
        foreach (Component found in GetComponentsInChildren(typeof(BonusItem)))
        {
            BonusItem item = (BonusItem)found;
            // An item whose name is no number has said so already and is left out; the chain goes on without it.
            if (!item.HasNumber())
                continue;
            items.Add(item);
            if (item.Number() > lastIndex)
                lastIndex = item.Number();
            foreach (Goal listed in item.goals)
                Goal.SetActive(listed, false);
        }
        pending = true;
        current = 0;
        Goal.SetActive(goal, !goalHidden && items.Count == 0);
    }

    private void Update()
    {
        if (!pending)
            return;
        if (current > lastIndex || items.Count == 0)
        {
            if (items.Count > 0 && SoundBank.instance != null)
                SoundPlayer.Play(SoundBank.instance.chainComplete);
            pending = false;
            return;
        }
        bool matched = false;
        foreach (BonusItem item in items)
        {
            if (item != null && item.Number() == current)
            {
                item.SpawnNext();
                matched = true;
            }
        }
        if (matched)
            pending = false;
    }
}
