using FenraEngine;

// The level select: the game's 61 levels in level set 1, three of them star gates that open only once the
// player's total of stars reaches their threshold. The static queries here serve the scene flow and the result
// panels as well as the select screen.
public class LevelSelect : MonoBehaviour
{
    /// The level count of each level set by set number: set 0 holds none, set 1 the game's levels.
    public static readonly int[] levelSetBounds = { 0, 61 };

    /// The stars a star gate asks for; every other level asks for none.
    public static int StarsRequired(int level)
    {
        switch (level)
        {
            case 20:
                return 55;
            case 40:
                return 115;
            case 61:
                return 180;
            default:
                return 0;
        }
    }

    /// Whether the player's stars pass the level's gate (the level's own open flag is not asked).
    public static bool IsOpen(int level)
    {
        return SaveGame.GetTotalStars() >= StarsRequired(level);
    }

    /// The number of open levels in an unbroken run from level 1: the first level not yet finished.
    public static int FirstUnfinished(int set)
    {
        bool[] open = SaveGame.LoadLevelFlags(set);
        int run = 0;
        while (run < open.Length && open[run])
            run++;
        return run;
    }

    /// The level set a level belongs to: how many sets reach up to it.
    public static int SetOfLevel(int level)
    {
        int sets = 0;
        foreach (int bound in levelSetBounds)
            sets += bound >= level ? 1 : 0;
        return sets;
    }
}
