namespace FenraEngine
{
    // Physics classes scripts' message methods name as parameters, whose components the engine does not have
    // yet.

    public class Joint : Component
    {
    }

    public class HingeJoint : Joint
    {
    }

    public class ConstantForce : Behaviour
    {
    }

    public class CharacterController : Collider
    {
    }
}
