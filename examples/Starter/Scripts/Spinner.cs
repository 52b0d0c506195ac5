using FenraEngine;

// Turns its object about the world's up axis.
public class Spinner : MonoBehaviour
{
    public float degreesPerSecond = 90;

    private void Update()
    {
        transform.Rotate(Vector3.up * degreesPerSecond * Time.deltaTime, Space.World);
    }
}
