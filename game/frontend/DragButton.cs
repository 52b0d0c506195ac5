using FenraEngine;

// A button that the player drags along its local x like a slider: from startX, where its value is 0, down to
// startX - travel, where it is 1. A press starts the drag without a click handler; the release of the pointer ends
// it. Each frame of the drag the button moves a thousandth of its screen distance to the pointer toward it.
public class DragButton : Button3D
{
    public float travel = 1.0f;

    protected bool dragActive;
    protected float startX;
    protected float pointerDistance;

    public event ClickHandler DragMoved;

    private const float kScreenToLocal = 1.0f / 1000.0f;

    public void AddDrag(ClickHandler handler)
    {
        DragMoved += handler;
    }

    public void RemoveDrag(ClickHandler handler)
    {
        DragMoved -= handler;
    }

    public override void Press()
    {
        if (disabled)
            return;
        animating = true;
        dragActive = true;
        PlayPressSound();
    }

    public override void Update()
    {
        base.Update();
        Drag();
    }

    public override void Start()
    {
        base.Start();
        Camera main = Camera.mainCamera;
        if (main != null)
            pointerDistance = Vector3.Distance(cachedTransform.position, main.transform.position) - main.near;
    }

    public override void Awake()
    {
        base.Awake();
        startX = cachedTransform.localPosition.x;
    }

    /// 0 at startX, 1 at the far end of the travel.
    public float GetValue()
    {
        return (startX - cachedTransform.localPosition.x) / travel;
    }

    public void SetValue(float value)
    {
        SetLocalX(startX - travel * Mathf.Clamp01(value));
    }

    public void Drag()
    {
        if (!dragActive || DragMoved == null)
            return;
        // The handlers see the position of the last frame.
        DragMoved(this);
        Camera main = Camera.mainCamera;
        if (main != null)
        {
            Ray pointerRay = main.ScreenPointToRay(Input.mousePosition);
            float pointerX = main.WorldToScreenPoint(pointerRay.GetPoint(pointerDistance)).x;
            float buttonX = main.WorldToScreenPoint(cachedTransform.position).x;
            float step = Mathf.Abs(pointerX - buttonX) * kScreenToLocal;
            float x = cachedTransform.localPosition.x;
            if (pointerX < buttonX)
                SetLocalX(Mathf.Min(x + step, startX));
            else if (buttonX < pointerX)
                SetLocalX(Mathf.Max(x - step, startX - travel));
        }
        if (Input.GetMouseButtonUp(0))
            dragActive = false;
    }

    private void SetLocalX(float x)
    {
        Vector3 local = cachedTransform.localPosition;
        cachedTransform.localPosition = new Vector3(x, local.y, local.z);
    }
}
