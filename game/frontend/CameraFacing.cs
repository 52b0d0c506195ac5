using FenraEngine;

// Turning 3D captions to the camera: the objects' fronts face along -z, so looking at the camera and turning half
// round leaves the front towards it, and dropping the roll keeps it upright.
public static class CameraFacing
{
    public static void Face(Transform turned, Vector3 cameraPosition)
    {
        turned.LookAt(cameraPosition);
        Vector3 angles = turned.localEulerAngles;
        turned.localEulerAngles = new Vector3(angles.x, angles.y - 180.0f, 0.0f);
    }
}
