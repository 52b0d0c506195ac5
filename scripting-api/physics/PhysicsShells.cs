namespace FenraEngine
{
    // Physics classes scripts' message methods name as parameters.

    public class Collider : Component
    {
    }

    public sealed class BoxCollider : Collider
    {
    }

    public class Rigidbody : Component
    {
    }

    public class Joint : Component
    {
    }

    public class HingeJoint : Joint
    {
    }

    public class ConstantForce : Behaviour
    {
    }
}
