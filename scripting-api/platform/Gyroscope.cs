using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // The device's gyroscope and motion readings, refreshed once a frame while it runs. Reached through
    // Input.gyro; while it is off the vectors read zero and the attitude the identity.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Gyroscope
    {
        private int m_GyroIndex;

        internal Gyroscope(int index)
        {
            m_GyroIndex = index;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 rotationRate_Internal(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 rotationRateUnbiased_Internal(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 gravity_Internal(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 userAcceleration_Internal(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion attitude_Internal(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool getEnabled_Internal(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void setEnabled_Internal(int idx, bool enabled);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float getUpdateInterval_Internal(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void setUpdateInterval_Internal(int idx, float interval);

        // Radians per second about the device's axes.
        public Vector3 rotationRate
        {
            get { return rotationRate_Internal(m_GyroIndex); }
        }

        public Vector3 rotationRateUnbiased
        {
            get { return rotationRateUnbiased_Internal(m_GyroIndex); }
        }

        public Vector3 gravity
        {
            get { return gravity_Internal(m_GyroIndex); }
        }

        public Vector3 userAcceleration
        {
            get { return userAcceleration_Internal(m_GyroIndex); }
        }

        public Quaternion attitude
        {
            get { return attitude_Internal(m_GyroIndex); }
        }

        // True exactly while the motion service runs.
        public bool enabled
        {
            get { return getEnabled_Internal(m_GyroIndex); }
            set { setEnabled_Internal(m_GyroIndex, value); }
        }

        // Seconds; set clamps to [1/60, 1], get reads the interval in force (0 while the gyroscope is off).
        public float updateInterval
        {
            get { return getUpdateInterval_Internal(m_GyroIndex); }
            set { setUpdateInterval_Internal(m_GyroIndex, value); }
        }
    }
}
