using FenraEngine;

// An extra hint of a tutorial that fades in and out as its steps start and stop it, the same way a step's highlight
// does, on every renderer below it.
public class HintBlinker : MonoBehaviour
{
    public float alpha;
    public new bool active;
    public bool activeAtStart;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        SetRenderers(false);
        if (activeAtStart)
            SetActive(true);
    }

    public void SetActive(bool on)
    {
        active = on;
        SetAlpha(alpha);
        if (on)
            SetRenderers(true);
    }

    private void Update()
    {
        bool faded;
        if (TutorialFade.Step(ref alpha, active, out faded))
            SetAlpha(alpha);
        if (faded)
            SetRenderers(false);
    }

    public void SetAlpha(float a)
    {
        foreach (Component found in GetComponentsInChildren(typeof(Renderer)))
            TutorialFade.Write(((Renderer)found).material, a);
    }

    public void SetRenderers(bool b)
    {
        PieceRenderers.SetAll(gameObject, b);
    }
}
