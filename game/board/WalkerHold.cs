using FenraEngine;

// What the pieces that keep a walker for a while (vortices, teleporters) do to it: a held walker is hidden, stands
// still and cannot be removed by anything until it is let go.
public static class WalkerHold
{
    public static void Hold(Walker walker)
    {
        walker.Hide(false);
        walker.SetStopped(true);
        walker.untouchable = true;
    }

    public static void Release(Walker walker)
    {
        walker.Hide(true);
        walker.SetStopped(false);
        walker.untouchable = false;
    }

    /// Moves a part of a piece out from under the piece's own object to the object's parent, where it keeps its
    /// place in the world, so that the piece's object may move without taking the part along.
    public static void Detach(GameObject part, Transform owner)
    {
        Transform own = part.transform;
        for (Transform up = own.parent; up != null; up = up.parent)
        {
            if (up == owner)
            {
                own.parent = owner.parent;
                return;
            }
        }
    }
}
