using FenraEngine;

// Turns its object about its own x axis on the game clock, so it stands still while the game is paused.
public class Spinner : MonoBehaviour
{
    /// Degrees a second.
    public float spinSpeed = 150.0f;

    private void Update()
    {
        transform.Rotate(Vector3.right * spinSpeed * Time.deltaTime);
    }
}
