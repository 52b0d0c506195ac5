using System.Globalization;
using FenraEngine;

// Reading the numbers that objects carry in their names, and naming an object by its place in the hierarchy for
// messages.
public static class ObjectNames
{
    /// Whether the name is a decimal number: digits only, no sign, no spaces.
    public static bool TryDecimal(string name, out int number)
    {
        return int.TryParse(name, NumberStyles.None, CultureInfo.InvariantCulture, out number);
    }

    /// "Root/Child/Object".
    public static string PathOf(Transform node)
    {
        string path = node.gameObject.name;
        for (Transform up = node.parent; up != null; up = up.parent)
            path = up.gameObject.name + "/" + path;
        return path;
    }
}
