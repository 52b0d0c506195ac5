using FenraEngine;

// A short-lived number where points were scored: it faces the camera, rises two units a second and turns about
// its facing axis at 70 degrees a second, and is gone after a quarter turn (about 1.29 s). It runs on the game
// clock, so it holds still while the game is paused.
public class ScorePopup : MonoBehaviour
{
    private const float TurnSpeed = 70.0f;
    private const float RiseSpeed = 2.0f;
    private const float LastAngle = 90.0f;
    /// Lifted this far when it first shows, clear of what scored.
    private const float StartLift = 0.3f;

    /// Marks where the middle digit sits, with its rotation and scale.
    public Transform template;
    public float spacing = 0.055f;

    private readonly Transform[] digitSlots = new Transform[DigitRow.Capacity];
    private Transform cachedTransform;
    private Transform cameraTransform;
    private Vector3 basePosition;
    private Vector3 baseScale = Vector3.one;
    private Quaternion baseRotation = Quaternion.identity;
    private float angle;

    /// A popup of the points at the position; null when the scene's bank has no popup prefab.
    public static ScorePopup Spawn(Vector3 position, int points)
    {
        GameObject prefab = PrefabBank.ScorePopupPrefab;
        if (prefab == null)
            return null;
        GameObject copy = (GameObject)Instantiate(prefab, position, new Quaternion(0, 0, 0, 0));
        copy.SetActiveRecursively(true);
        ScorePopup popup = copy.GetComponent<ScorePopup>();
        if (popup == null)
            return null;
        popup.transform.position = position;
        popup.SetNumber(points);
        return popup;
    }

    private void Awake()
    {
        useGUILayout = false;
        cachedTransform = transform;
        Camera main = Camera.main;
        cameraTransform = main != null ? main.transform : null;
        if (template == null)
            return;
        basePosition = template.localPosition;
        baseRotation = template.localRotation;
        baseScale = template.localScale;
    }

    public void SetNumber(int n)
    {
        SetText(n.ToString(System.Globalization.CultureInfo.InvariantCulture));
    }

    /// Each popup shows one number, centred on the template.
    public void SetText(string digits)
    {
        DigitRow.Lay(DigitRow.DigitsOf(digits), cachedTransform, digitSlots, basePosition, baseRotation, baseScale,
                     spacing, true);
    }

    private void Start()
    {
        if (template != null)
            Destroy(template.gameObject);
        FaceCamera();
        cachedTransform.position += new Vector3(0, StartLift, 0);
    }

    public void FaceCamera()
    {
        if (cameraTransform != null)
            CameraFacing.Face(cachedTransform, cameraTransform.position);
    }

    private void Update()
    {
        float delta = Time.deltaTime;
        float step = TurnSpeed * delta;
        angle += step;
        cachedTransform.position += new Vector3(0, RiseSpeed * delta, 0);
        cachedTransform.Rotate(new Vector3(0, 0, step));
        if (angle > LastAngle)
            Destroy(gameObject);
    }
}
