using FenraEngine;

// Removes its game object the given time after the object starts.
public class DestroyAfterDelay : MonoBehaviour
{
    /// Seconds of game time.
    public float lifetime;

    private void Start()
    {
        Destroy(gameObject, lifetime);
    }
}
