using FenraEngine;

// 3D digits in fixed character positions laid out in the scene (the clock, the arrow count, level titles): only
// the characters that change are replaced. The last character goes to the first placeholder. Callers pass texts of
// one length per display; positions past a shorter text keep what they showed.
public class GlyphText : MonoBehaviour
{
    /// One placeholder per character position, removed at wake-up.
    public Transform[] glyphSlots;

    private Vector3[] slotPositions;
    private Vector3[] slotScales;
    private Quaternion[] slotRotations;
    private GameObject[] glyphs;
    /// The digit each position shows, -1 for none.
    private int[] glyphCodes;
    private int slotCount;

    private void Awake()
    {
        useGUILayout = false;
        slotCount = glyphSlots != null ? glyphSlots.Length : 0;
        slotPositions = new Vector3[slotCount];
        slotScales = new Vector3[slotCount];
        slotRotations = new Quaternion[slotCount];
        glyphs = new GameObject[slotCount];
        glyphCodes = new int[slotCount];
        for (int slot = 0; slot < slotCount; slot++)
        {
            glyphCodes[slot] = -1;
            Transform placeholder = glyphSlots[slot];
            if (placeholder == null)
            {
                slotScales[slot] = Vector3.one;
                slotRotations[slot] = Quaternion.identity;
                continue;
            }
            slotPositions[slot] = placeholder.localPosition;
            slotRotations[slot] = placeholder.localRotation;
            slotScales[slot] = placeholder.localScale;
            Destroy(placeholder.gameObject);
        }
    }

    public void SetNumber(int n)
    {
        SetText(n.ToString(System.Globalization.CultureInfo.InvariantCulture));
    }

    public void SetText(string text)
    {
        string digits = DigitRow.DigitsOf(text);
        int count = System.Math.Min(digits.Length, slotCount);
        for (int i = 0; i < count; i++)
        {
            int slot = count - 1 - i;
            int value = digits[i] - '0';
            if (glyphCodes[slot] == value)
                continue;
            if (glyphs[slot] != null)
                Destroy(glyphs[slot]);
            glyphs[slot] = DigitRow.Place(value, transform, slotPositions[slot], slotRotations[slot], slotScales[slot]);
            glyphCodes[slot] = glyphs[slot] != null ? value : -1;
        }
    }

    /// Fades every glyph on show; an alpha of 0.5 is the normal look.
    public void SetAlpha(float alpha)
    {
        Color tint = new Color(GameConstants.GlyphGrey, GameConstants.GlyphGrey, GameConstants.GlyphGrey, alpha);
        for (int slot = 0; slot < slotCount; slot++)
        {
            if (glyphs[slot] != null)
                DigitRow.Tint(glyphs[slot], tint);
        }
    }

    /// Removes every glyph, so that the next text draws all its characters afresh.
    public void Clear()
    {
        for (int slot = 0; slot < slotCount; slot++)
        {
            if (glyphs[slot] != null)
                Destroy(glyphs[slot]);
            glyphs[slot] = null;
            glyphCodes[slot] = -1;
        }
    }
}
