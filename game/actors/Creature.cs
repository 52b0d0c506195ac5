using FenraEngine;

// The creatures that wander the board and break pieces near them. What the board's pieces need of it now is the
// breakable list: every breakable piece enters it when it starts, and a break takes the piece out.
public class Creature : MonoBehaviour
{
    /// Puts the piece on the level's list of pieces that creatures may break.
    public static void RegisterBreakable(IBreakable piece)
    {
        LevelDirector.Instance.breakables.Add(piece);
    }

    /// Breaks the piece and takes it off the list.
    public static void Break(IBreakable piece)
    {
        piece.Break();
        LevelDirector.Instance.breakables.Remove(piece);
    }
}
