namespace FenraEngine
{
    // Physics classes scripts' message methods name as parameters.

    public class Collider : Component
    {
    }

    public sealed class BoxCollider : Collider
    {
    }
}
