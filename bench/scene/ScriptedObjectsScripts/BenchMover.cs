using FenraEngine;

// The scripted object of the scene benchmark: each frame it moves its transform along x by its speed over the
// frame's time, and back to the field's left edge once it has passed the right one, so the field stays the same
// from second to second. Nothing here allocates.
public class BenchMover : MonoBehaviour
{
    public float speed = 1;
    public float halfWidth = 25;

    private void Update()
    {
        Vector3 position = transform.position;
        position.x += speed * Time.deltaTime;
        if (position.x > halfWidth)
            position.x -= 2 * halfWidth;
        transform.position = position;
    }
}
