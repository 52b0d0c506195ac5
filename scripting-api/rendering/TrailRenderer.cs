using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // A fading strip behind a moving object. Plain reads and stores: nothing is clamped.
    public sealed class TrailRenderer : Renderer
    {
        public TrailRenderer()
        {
        }

        // Seconds a trail point lives.
        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Width at the object (the newest end).
        public extern float startWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Width at the oldest point.
        public extern float endWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether the game object is destroyed once its trail, after having had more than two points, is down to
        // two or fewer. Setting it starts over: a trail that had armed itself waits for three points again.
        public extern bool autodestruct
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
