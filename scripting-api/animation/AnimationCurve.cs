using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // A float curve whose keys live in engine memory. m_Ptr is the engine curve this handle owns: made by Init,
    // freed by the finaliser, 0 once freed (every member then throws NullReferenceException).
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationCurve
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        public AnimationCurve(params Keyframe[] keys)
        {
            Init(keys);
        }

        public AnimationCurve()
        {
            Init(null);
        }

        ~AnimationCurve()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init(Keyframe[] keys);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float Evaluate(float time);

        public Keyframe[] keys
        {
            get { return GetKeys(); }
            set { SetKeys(value); }
        }

        public Keyframe this[int index]
        {
            get { return GetKey_Internal(index); }
        }

        public extern int length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Adds a key with smoothed tangents (and smooths its neighbours); -1 when a key has that time already.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int AddKey(float time, float value);

        // Adds the key with its own tangents; -1 when a key has that time already.
        public int AddKey(Keyframe key)
        {
            return AddKey_Internal(key);
        }

        private int AddKey_Internal(Keyframe key)
        {
            return INTERNAL_CALL_AddKey_Internal(this, ref key);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_AddKey_Internal(AnimationCurve self, ref Keyframe key);

        // Replaces the key at the index and returns its new index, or -1 when it would land on another key's time.
        public int MoveKey(int index, Keyframe key)
        {
            return INTERNAL_CALL_MoveKey(this, index, ref key);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_MoveKey(AnimationCurve self, int index, ref Keyframe key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveKey(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetKeys(Keyframe[] keys);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Keyframe GetKey_Internal(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Keyframe[] GetKeys();

        // Both tangents of the key become the weighted mean of the slopes to its neighbours (weight 1 takes only
        // the slope from the left, -1 only the slope to the right).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SmoothTangents(int index, float weight);

        public extern WrapMode preWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern WrapMode postWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A straight line between the two points. Equal times give an infinite or NaN tangent.
        public static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            float tangent = (float)(((double)valueEnd - valueStart) / ((double)timeEnd - timeStart));
            Keyframe[] keys = { new Keyframe(timeStart, valueStart, 0.0f, tangent),
                                new Keyframe(timeEnd, valueEnd, tangent, 0.0f) };
            return new AnimationCurve(keys);
        }

        // Flat at both ends.
        public static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            Keyframe[] keys = { new Keyframe(timeStart, valueStart, 0.0f, 0.0f),
                                new Keyframe(timeEnd, valueEnd, 0.0f, 0.0f) };
            return new AnimationCurve(keys);
        }
    }
}
