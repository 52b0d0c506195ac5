using System.Globalization;
using System.Text;

// The three progress strings of a level set, read and written. A stored string comes from a file anyone can edit,
// so every reader takes any text: it is cut or padded to the set's level count, a character that means nothing
// reads as closed or as no stars, stars above the most a level gives read as that most, and a score that does not
// parse reads 0.
public static class ProgressStrings
{
    // [SECTION] Open flags: one character per level, the open mark or the digit 0

    public static bool[] ReadFlags(string stored, int count)
    {
        bool[] open = new bool[count];
        int known = stored == null ? 0 : System.Math.Min(stored.Length, count);
        for (int i = 0; i < known; i++)
            open[i] = stored[i] == GameConstants.OpenMark;
        return open;
    }

    public static string WriteFlags(bool[] open)
    {
        char[] text = new char[open.Length];
        for (int i = 0; i < open.Length; i++)
            text[i] = open[i] ? GameConstants.OpenMark : '0';
        return new string(text);
    }

    // [SECTION] Stars: one decimal digit per level

    public static int[] ReadStars(string stored, int count)
    {
        int[] stars = new int[count];
        int known = stored == null ? 0 : System.Math.Min(stored.Length, count);
        for (int i = 0; i < known; i++)
        {
            char c = stored[i];
            stars[i] = c >= '0' && c <= '9' ? System.Math.Min(c - '0', GameConstants.MaxLevelStars) : 0;
        }
        return stars;
    }

    public static string WriteStars(int[] stars)
    {
        char[] text = new char[stars.Length];
        for (int i = 0; i < stars.Length; i++)
            text[i] = (char)('0' + ClampStars(stars[i]));
        return new string(text);
    }

    public static int ClampStars(int stars)
    {
        return stars < 0 ? 0 : stars > GameConstants.MaxLevelStars ? GameConstants.MaxLevelStars : stars;
    }

    // [SECTION] Scores: the delimiter, then every level's score in decimal followed by the delimiter

    public static int[] ReadScores(string stored, int count)
    {
        int[] scores = new int[count];
        if (stored == null)
            return scores;
        // The text before the first delimiter belongs to no level; level n's score follows the n-th delimiter.
        int level = 0;
        int start = -1;
        for (int i = 0; i <= stored.Length && level <= count; i++)
        {
            if (i < stored.Length && stored[i] != GameConstants.ScoreDelimiter)
                continue;
            if (level >= 1 && start >= 0)
                scores[level - 1] = ParseScore(stored, start, i - start);
            level++;
            start = i + 1;
            if (i == stored.Length)
                break;
        }
        return scores;
    }

    public static string WriteScores(int[] scores)
    {
        StringBuilder text = new StringBuilder(1 + scores.Length * 2);
        text.Append(GameConstants.ScoreDelimiter);
        foreach (int score in scores)
            text.Append(score.ToString(CultureInfo.InvariantCulture)).Append(GameConstants.ScoreDelimiter);
        return text.ToString();
    }

    private static int ParseScore(string text, int start, int length)
    {
        int score;
        return int.TryParse(text.Substring(start, length), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture,
                            out score)
                   ? score
                   : 0;
    }
}
