using FenraEngine;

// The first touch of the frame, read once for the whole game: whether it began, moved or ended in this frame, and
// the world point where the main camera's ray through it last hit a collider. An object hit that is not a touch
// surface is taken for a 3D button and pressed. One per scene that takes touches; the state is static so the board
// and the buttons read it without a reference, and it keeps its last values in a scene without one.
public class TouchInput : MonoBehaviour
{
    public static bool touching;
    public static Touch currentTouch;
    public static bool touchBegan;
    public static bool touchPressed;
    public static bool touchMoved;
    public static bool touchEnded;
    /// Changed only by a hit: a touch on empty space keeps the last point.
    public static Vector3 hitPoint;

    private Camera sceneCamera;
    private Ray ray;
    private RaycastHit hit;

    public static bool Began()
    {
        return touchBegan;
    }

    public static bool Pressed()
    {
        return touchPressed;
    }

    public static bool Moved()
    {
        return touchMoved;
    }

    public static bool Ended()
    {
        return touchEnded;
    }

    public static Vector3 HitPoint()
    {
        return hitPoint;
    }

    /// The board cell under the last hit: x rounded to the nearest whole number, halves to the even one.
    public static int HitCellX()
    {
        return Mathf.RoundToInt(hitPoint.x);
    }

    public static int HitCellZ()
    {
        return Mathf.RoundToInt(hitPoint.z);
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        sceneCamera = Camera.main;
    }

    private void Update()
    {
        touching = false;
        Touch[] touches = Input.touches;
        if (touches.Length > 0)
        {
            touching = true;
            currentTouch = touches[0];
        }
        UpdatePhase();
        // The flags come first: a touch that begins on a button also began for the board.
        if (touching && sceneCamera != null)
            CastRay();
    }

    private static void UpdatePhase()
    {
        touchBegan = false;
        touchPressed = false;
        touchMoved = false;
        touchEnded = false;
        if (!touching)
            return;
        switch (currentTouch.phase)
        {
        case TouchPhase.Began:
            touchBegan = true;
            touchPressed = true;
            break;
        case TouchPhase.Moved:
            touchMoved = true;
            break;
        case TouchPhase.Ended:
            touchEnded = true;
            break;
        default:
            // Stationary and cancelled touches report nothing.
            break;
        }
    }

    private void CastRay()
    {
        Vector2 position = currentTouch.position;
        ray = sceneCamera.ScreenPointToRay(new Vector3(position.x, position.y, 0.0f));
        // The default mask: every layer but the one that ignores ray casts.
        if (!Physics.Raycast(ray.origin, ray.direction, out hit, GameConstants.TouchRayLength))
            return;
        hitPoint = hit.point;
        Transform hitTransform = hit.transform;
        if (hitTransform.tag != GameConstants.BoardTag)
            PressButton(hitTransform.gameObject);
    }

    /// The object's button, or one of a class derived from it, is pressed; an object without one is left alone.
    private static void PressButton(GameObject target)
    {
        Button3D button = target.GetComponent(typeof(Button3D)) as Button3D;
        if (button != null)
            button.Press();
    }
}
