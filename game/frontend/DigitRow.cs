using FenraEngine;

// Numbers written with the digit prefabs of the scene's PrefabBank: copies placed under a display's transform.
// Only decimal digits draw; any other character of a text is skipped, so a sign or a separator never reaches the
// prefab table.
public static class DigitRow
{
    /// The most digits a row holds.
    public const int Capacity = 15;

    /// The text's decimal digits in order; the text itself when it holds nothing else.
    public static string DigitsOf(string text)
    {
        if (text == null)
            return "";
        int digits = 0;
        foreach (char c in text)
            digits += IsDigit(c) ? 1 : 0;
        if (digits == text.Length)
            return text;
        char[] kept = new char[digits];
        int at = 0;
        foreach (char c in text)
        {
            if (IsDigit(c))
                kept[at++] = c;
        }
        return new string(kept);
    }

    public static bool IsDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

    /// A copy of the digit's prefab under the parent at the local placement; null when the scene has no such prefab.
    public static GameObject Place(int value, Transform parent, Vector3 position, Quaternion rotation, Vector3 scale)
    {
        GameObject prefab = PrefabBank.Digit(value);
        if (prefab == null)
            return null;
        GameObject copy = (GameObject)Object.Instantiate(prefab);
        // The prefabs stay inactive, segments included, so that they never draw where they lie.
        copy.SetActiveRecursively(true);
        Transform placed = copy.transform;
        placed.parent = parent;
        placed.localPosition = position;
        placed.localRotation = rotation;
        placed.localScale = scale;
        return copy;
    }

    /// Lays the digits out right-aligned on the base position, each earlier one a spacing further towards -x, or
    /// centred on it; slots[0] holds the last digit. Returns how many digits were laid (at most Capacity).
    public static int Lay(string digits, Transform parent, Transform[] slots, Vector3 basePosition,
                          Quaternion baseRotation, Vector3 baseScale, float spacing, bool centred)
    {
        int count = System.Math.Min(digits.Length, System.Math.Min(Capacity, slots.Length));
        float shift = centred ? spacing * count / 2.0f - spacing / 2.0f : 0.0f;
        for (int i = 0; i < count; i++)
        {
            int slot = count - 1 - i;
            Vector3 position = basePosition - new Vector3(spacing * slot - shift, 0, 0);
            GameObject digit = Place(digits[i] - '0', parent, position, baseRotation, baseScale);
            slots[slot] = digit != null ? digit.transform : null;
        }
        return count;
    }

    /// Gives every renderer of the object and its children the tint.
    public static void Tint(GameObject shown, Color tint)
    {
        foreach (Renderer renderer in shown.GetComponentsInChildren<Renderer>())
            renderer.material.SetColor(GameConstants.TintProperty, tint);
    }
}
