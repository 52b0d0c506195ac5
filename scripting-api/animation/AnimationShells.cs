namespace FenraEngine
{
    // Animation classes the engine looks up when the script host starts.

    public sealed class AnimationEvent
    {
    }

    public class Animation : Behaviour
    {
    }

    public class AnimationClip : Object
    {
    }
}
