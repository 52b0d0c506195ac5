using System.Runtime.InteropServices;

namespace FenraEngine
{
    // Animation classes the engine looks up when the script host starts.

    public sealed class AnimationCurve
    {
    }

    public sealed class AnimationEvent
    {
    }

    public class Animation : Behaviour
    {
    }

    public class AnimationClip : Object
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Keyframe
    {
        private float m_Time;
        private float m_Value;
        private float m_InTangent;
        private float m_OutTangent;
    }
}
