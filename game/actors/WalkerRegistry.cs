using System.Collections.Generic;
using FenraEngine;

// The level's live walkers in order of registration, with the proximity queries that pieces, walkers and creatures
// use. Each query answers the first match in registration order, not the closest one. One per level scene: its
// awake, which comes before the walkers start, begins a fresh list.
public class WalkerRegistry : MonoBehaviour
{
    public static List<Walker> walkers = new List<Walker>();

    private void Awake()
    {
        walkers = new List<Walker>();
        useGUILayout = false;
    }

    public static void Add(Walker w)
    {
        walkers.Add(w);
    }

    public static void Remove(Walker w)
    {
        walkers.Remove(w);
    }

    /// The first other walker carrying the tag within radius of self.
    public static Walker NearestTagged(Walker self, string tag, float radius)
    {
        return First(self, tag, radius, false);
    }

    /// The same, walking in self's direction.
    public static Walker NearestAhead(Walker self, string tag, float radius)
    {
        return First(self, tag, radius, true);
    }

    /// The first walker of any tag within radius of the point.
    public static Walker NearestWithin(Vector3 point, float radius)
    {
        foreach (Walker w in walkers)
        {
            if (w != null && Vector3.Distance(w.Position(), point) <= radius)
                return w;
        }
        return null;
    }

    private static Walker First(Walker self, string tag, float radius, bool sameDirection)
    {
        GameObject own = self.gameObject;
        Vector3 position = self.Position();
        foreach (Walker w in walkers)
        {
            // The plain field first, then the engine's answers; a walker destroyed without leaving the list is
            // skipped.
            if (sameDirection && w.direction != self.direction)
                continue;
            if (w == null || Vector3.Distance(w.Position(), position) > radius)
                continue;
            if (w.gameObject != own && w.CompareTag(tag))
                return w;
        }
        return null;
    }
}
