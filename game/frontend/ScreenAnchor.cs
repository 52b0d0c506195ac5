using FenraEngine;

// Keeps an object at a fixed place on the screen, a fixed distance in front of the main camera: on the camera's
// ray through the screen point (width / x, height / y), z units out. (1, 1, z) is the corner where both screen
// coordinates are largest, (2, 2, z) the centre. Placed again whenever the screen changes.
public class ScreenAnchor : MonoBehaviour
{
    public Vector3 anchorSetting = new Vector3(1, 1, 3);
    public bool faceCamera;
    public bool followEveryFrame;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void OnEnable()
    {
        ScreenSettings.AddResolutionChanged(OnResolutionChanged);
        OnResolutionChanged(null);
    }

    private void OnDisable()
    {
        ScreenSettings.RemoveResolutionChanged(OnResolutionChanged);
    }

    private void Update()
    {
        if (followEveryFrame)
            Place();
    }

    public void Place()
    {
        Camera camera = Camera.mainCamera;
        if (camera == null)
            return;
        Vector3 point = new Vector3(ScreenSettings.Width() / anchorSetting.x, ScreenSettings.Height() / anchorSetting.y, 0);
        transform.position = camera.ScreenPointToRay(point).GetPoint(anchorSetting.z);
    }

    /// Turns the object's front to the camera, upright.
    public void FaceCamera()
    {
        Camera camera = Camera.mainCamera;
        if (!faceCamera || camera == null)
            return;
        CameraFacing.Face(transform, camera.transform.position);
    }

    public void OnResolutionChanged(MonoBehaviour sender)
    {
        Place();
        FaceCamera();
    }
}
