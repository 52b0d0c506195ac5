using System.Collections.Generic;
using FenraEngine;

// Shows the pieces below it: hidden when the level starts, then popped in when its show request is set, each piece
// scaled up from nothing to its own size, first pop group 1, then group 2, 0.4 s each. A piece becomes live on the
// board only once full size. Popping out shrinks group 2, then group 1, and takes each piece out of play as it
// starts to shrink. The request comes from the level, from the pads it watches (once every one of them holds a
// walker) or from a bonus item; walker spawners below it wait for it.
public class BoardIntro : MonoBehaviour
{
    /// Units of scale a second.
    public const float kPopSpeed = 5.0f;
    /// The pop size at which a group ends.
    public const float kGroupEnd = 2.0f;
    public const int kFirstGroup = 1;
    public const int kLastGroup = 2;
    /// Where the pop size is left after a pop-in.
    public const float kShownSize = 12.0f;

    public List<IPoppable> pieces = new List<IPoppable>();
    public StopPad[] watchedPads = new StopPad[0];
    public bool shown;
    public bool busy;
    public bool zoomed;
    public bool watchDone;
    public bool initialised;
    public float popSize = 0.0f;
    public int popGroup = 0;
    /// The show request: the state the pieces should be in.
    public bool showBoard;
    /// The camera zoom at the first change of state; 0 for none.
    public float zoomAmount;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        Collect();
        foreach (IPoppable piece in pieces)
            piece.SetVisible(false);
        SetPiecesEnabled(false);
    }

    public void Refresh()
    {
        Collect();
    }

    private void Collect()
    {
        pieces.Clear();
        foreach (Component component in GetComponentsInChildren(typeof(Component)))
        {
            IPoppable piece = component as IPoppable;
            if (piece != null)
                pieces.Add(piece);
        }
    }

    private void Update()
    {
        if (!initialised)
        {
            initialised = true;
            foreach (IPoppable piece in pieces)
            {
                if (Live(piece))
                    piece.GetGameObject().transform.localScale = Vector3.zero;
            }
            if (showBoard)
                ShowAll();
        }
        if (!busy && shown != showBoard)
        {
            if (SoundBank.instance != null)
                SoundPlayer.Play(SoundBank.instance.introSwitch);
            shown = showBoard;
            SetPiecesEnabled(shown);
            Refresh();
            busy = true;
            if (zoomAmount != 0.0f && !zoomed)
            {
                CameraRig.Zoom(zoomAmount);
                zoomed = true;
            }
        }
        WatchPads();
        if (busy)
        {
            if (shown)
                PopIn();
            else
                PopOut();
        }
    }

    /// A piece whose object was destroyed (broken, removed) stays in the list until it is collected anew, and is
    /// passed over.
    private static bool Live(IPoppable piece)
    {
        // A destroyed component compares equal to null; asking it for its object would raise.
        Component component = piece as Component;
        return component != null && piece.GetGameObject() != null;
    }

    /// The size of the axis a piece of this style grows along: x for style 2, z for the others.
    private static float Full(int style, Vector3 b)
    {
        return style == 2 ? b.x : b.z;
    }

    private static float Current(int style, Vector3 scale)
    {
        return style == 2 ? scale.x : scale.z;
    }

    private static Vector3 Scaled(int style, Vector3 b, float v)
    {
        switch (style)
        {
        case 2:
            return new Vector3(v, b.y, b.z);
        case 3:
            return new Vector3(b.x, b.y, v);
        default:
            return new Vector3(v, v, v);
        }
    }

    public void PopIn()
    {
        popSize += kPopSpeed * Time.deltaTime;
        bool any = false;
        foreach (IPoppable p in pieces.ToArray())
        {
            if (p.GetPopGroup() != popGroup || !Live(p))
                continue;
            any = true;
            Transform t = p.GetGameObject().transform;
            Vector3 b = p.GetBaseScale();
            int style = p.GetPopStyle();
            if (Current(style, t.localScale) >= Full(style, b))
                continue;
            float v = popSize;
            if (style == 0)
            {
                v = b.z;
                t.localScale = new Vector3(v, v, v);
            }
            if (v >= Full(style, b))
            {
                v = Full(style, b);
                p.SetSolid(true);
                if (!p.GetPopFlag())
                    pieces.Remove(p);
            }
            if (!p.IsVisible())
                p.SetVisible(true);
            if (style != 0)
                t.localScale = Scaled(style, b, v);
        }
        if (!any)
            popSize = kGroupEnd;
        if (popSize < kGroupEnd)
            return;
        FinishGroup(popGroup);
        popSize = 0.0f;
        popGroup += 1;
        if (popGroup > kLastGroup)
        {
            busy = false;
            popSize = kShownSize;
        }
    }

    /// A piece larger than the pop size a group ends at would stop short of its size and never become live: at the
    /// group's end every piece of it still growing is made full size and solid.
    private void FinishGroup(int group)
    {
        foreach (IPoppable p in pieces.ToArray())
        {
            if (p.GetPopGroup() != group || !Live(p))
                continue;
            Transform t = p.GetGameObject().transform;
            Vector3 b = p.GetBaseScale();
            int style = p.GetPopStyle();
            if (Current(style, t.localScale) >= Full(style, b))
                continue;
            t.localScale = style == 0 ? new Vector3(b.z, b.z, b.z) : Scaled(style, b, Full(style, b));
            p.SetSolid(true);
            if (!p.IsVisible())
                p.SetVisible(true);
            if (!p.GetPopFlag())
                pieces.Remove(p);
        }
    }

    public void PopOut()
    {
        popSize -= kPopSpeed * Time.deltaTime;
        bool any = false;
        foreach (IPoppable p in pieces)
        {
            if (p.GetPopGroup() != popGroup || !Live(p))
                continue;
            any = true;
            Transform t = p.GetGameObject().transform;
            Vector3 b = p.GetBaseScale();
            int style = p.GetPopStyle();
            if (!(Current(style, t.localScale) > 0.0f && popSize < Full(style, b)))
                continue;
            float v = popSize;
            if (style == 0)
            {
                v = 0.0f;
                t.localScale = Vector3.zero;
            }
            if (v <= 0.0f)
            {
                v = 0.0f;
                p.SetVisible(false);
            }
            if (p.IsSolid())
                p.SetSolid(false);
            if (style != 0)
                t.localScale = Scaled(style, b, v);
        }
        if (!any)
            popSize = 0.0f;
        if (popSize > 0.0f)
            return;
        popSize = kGroupEnd;
        popGroup -= 1;
        if (popGroup < kFirstGroup)
        {
            busy = false;
            popSize = 0.0f;
        }
    }

    public void ShowAll()
    {
        foreach (IPoppable p in pieces)
        {
            if (!Live(p))
                continue;
            p.SetSolid(true);
            p.SetVisible(true);
            p.GetGameObject().transform.localScale = p.GetBaseScale();
        }
        SetPiecesEnabled(true);
        shown = true;
        popGroup = kLastGroup + 1;
        Refresh();
        busy = false;
        popSize = kShownSize;
    }

    /// Once every watched pad holds a walker the board is to be shown, and the pads are told to let them go.
    public void WatchPads()
    {
        if (watchDone || watchedPads == null || watchedPads.Length == 0)
            return;
        if (!showBoard)
        {
            foreach (StopPad pad in watchedPads)
            {
                if (pad == null || !pad.holding)
                    return;
            }
            showBoard = true;
        }
        RequestRelease();
        watchDone = true;
    }

    private void RequestRelease()
    {
        foreach (StopPad pad in watchedPads)
        {
            if (pad != null)
                pad.releaseRequested = true;
        }
    }

    /// The toggled behaviours below the intro: its spinners, which stand still until the board is shown.
    public void SetPiecesEnabled(bool on)
    {
        foreach (Component found in GetComponentsInChildren(typeof(Spinner)))
        {
            Spinner spinner = found as Spinner;
            if (spinner != null)
                spinner.enabled = on;
        }
    }
}
