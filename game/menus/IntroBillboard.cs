using FenraEngine;

// The intro's falling sign: it keeps turned to the camera while it falls, and once below y -0.5 it is removed and
// the intro screen fades to its second look.
public class IntroBillboard : MonoBehaviour
{
    public Transform billboard;

    private Transform cameraTransform;
    private bool dropped;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        Camera camera = Camera.mainCamera;
        if (camera != null)
            cameraTransform = camera.transform;
    }

    private void Update()
    {
        if (billboard != null && cameraTransform != null)
            billboard.LookAt(cameraTransform);
        if (dropped || transform.position.y >= GameConstants.IntroDropHeight)
            return;
        dropped = true;
        Destroy(gameObject);
        IntroScreen.StartFade();
    }
}
