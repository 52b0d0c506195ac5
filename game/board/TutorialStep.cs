using FenraEngine;

// One step of a tutorial: a highlighted cell that fades in when the sequence shows the step and out when the step is
// done. A step is done when a player arrow lies on its cell (arrowToComplete), when a walker comes within 0.5 of a
// point (walkerPoint; (0, 0, 0) means no such condition) or when its cell holds no unit (emptyToComplete); an arrow
// on the cell may also only hide it (arrowToHide). 4, "no direction", switches the arrow conditions off. Steps may
// start and stop hints.
public class TutorialStep : MonoBehaviour
{
    public const int kOff = Direction.None;
    public const float kWalkerRadius = 0.5f;

    public HintBlinker hintOnShow;
    public HintBlinker hintOnHide;
    public Transform highlight;
    private Transform cachedTransform;
    public Material highlightMaterial;
    public int arrowToComplete = kOff;
    public int arrowToHide = kOff;
    public Vector3 walkerPoint = Vector3.zero;
    public bool emptyToComplete;
    public bool keepHighlightOff;
    public bool completed;
    public bool shown;
    public bool renderersSet;
    public bool started;
    public float alpha;
    public int cellX;
    public int cellZ;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        cachedTransform = transform;
        Renderer own = highlight != null ? highlight.renderer : null;
        highlightMaterial = own != null ? own.material : null;
        Vector3 position = cachedTransform.position;
        cellX = Mathf.RoundToInt(position.x);
        cellZ = Mathf.RoundToInt(position.z);
        SetRenderers(false);
    }

    private bool ArrowOnCell()
    {
        IUnit unit = Board.Instance.GetUnit(cellX, cellZ);
        return unit != null && unit.GetKind() == UnitKind.PlayerArrow;
    }

    private void Update()
    {
        if (!started)
            return;
        if (!completed)
        {
            if (arrowToHide != kOff && renderersSet && ArrowOnCell())
                SetActive(false);
            if (arrowToComplete != kOff && ArrowOnCell())
                Done();
            if (walkerPoint != Vector3.zero && WalkerRegistry.NearestWithin(walkerPoint, kWalkerRadius) != null)
                Done();
            if (emptyToComplete && Board.Instance.GetUnit(cellX, cellZ) == null)
                Done();
        }
        Blink();
    }

    private void Done()
    {
        SetActive(false);
        completed = true;
    }

    public void SetActive(bool on)
    {
        SetAlpha(alpha);
        if (on && hintOnShow != null)
            hintOnShow.SetActive(true);
        if (!on && hintOnHide != null)
            hintOnHide.SetActive(false);
        shown = on;
        if (on)
        {
            SetRenderers(true);
            started = true;
        }
    }

    /// One frame of the highlight's fade.
    public void Blink()
    {
        bool faded;
        if (TutorialFade.Step(ref alpha, shown, out faded))
            SetAlpha(alpha);
        if (faded)
            SetRenderers(false);
    }

    public void SetAlpha(float a)
    {
        TutorialFade.Write(highlightMaterial, a);
    }

    public void SetRenderers(bool b)
    {
        renderersSet = true;
        PieceRenderers.SetAll(gameObject, b);
        if (keepHighlightOff && highlight != null)
            PieceRenderers.SetOwn(highlight, false);
    }

    public bool IsShown()
    {
        return shown;
    }

    public bool IsCompleted()
    {
        return completed;
    }
}
