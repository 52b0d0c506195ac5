namespace FenraEngine
{
    // Physics classes scripts' message methods name as parameters, whose components the engine does not have
    // yet.

    public class ConstantForce : Behaviour
    {
    }
}
