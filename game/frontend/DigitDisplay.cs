using FenraEngine;

// A row of 3D digits that is rebuilt on every change: scores, percentages, star counts, level numbers. The
// template marks where the last digit sits, with its rotation and scale; the row is right-aligned on it, or centred.
public class DigitDisplay : MonoBehaviour
{
    public Transform template;
    /// The distance between digits along local x.
    public float spacing;
    public bool centred;

    private readonly Transform[] digitSlots = new Transform[DigitRow.Capacity];
    private Vector3 basePosition;
    private Vector3 baseScale = Vector3.one;
    private Quaternion baseRotation = Quaternion.identity;

    private void Awake()
    {
        useGUILayout = false;
        if (template == null)
            return;
        basePosition = template.localPosition;
        baseRotation = template.localRotation;
        baseScale = template.localScale;
        Destroy(template.gameObject);
    }

    public void SetNumber(int n)
    {
        SetText(n.ToString(System.Globalization.CultureInfo.InvariantCulture));
    }

    public void SetText(string digits)
    {
        Clear();
        DigitRow.Lay(DigitRow.DigitsOf(digits), transform, digitSlots, basePosition, baseRotation, baseScale, spacing,
                     centred);
    }

    public void Clear()
    {
        for (int slot = 0; slot < digitSlots.Length; slot++)
        {
            if (digitSlots[slot] != null)
                Destroy(digitSlots[slot].gameObject);
            digitSlots[slot] = null;
        }
    }
}
