using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    public enum iPhoneTouchPhase
    {
        Began = 0,
        Moved = 1,
        Stationary = 2,
        Ended = 3,
        Canceled = 4,
    }

    // A touch of this frame, the same 32 bytes as FenraEngine.Touch.
    [StructLayout(LayoutKind.Sequential)]
    public struct iPhoneTouch
    {
        private int m_FingerId;
        private Vector2 m_Position;
        private Vector2 m_PositionDelta;
        private float m_TimeDelta;
        private int m_TapCount;
        private iPhoneTouchPhase m_Phase;

        public int fingerId
        {
            get { return m_FingerId; }
        }

        public Vector2 position
        {
            get { return m_Position; }
        }

        public Vector2 deltaPosition
        {
            get { return m_PositionDelta; }
        }

        public Vector2 positionDelta
        {
            get { return m_PositionDelta; }
        }

        public float deltaTime
        {
            get { return m_TimeDelta; }
        }

        public float timeDelta
        {
            get { return m_TimeDelta; }
        }

        public int tapCount
        {
            get { return m_TapCount; }
        }

        public iPhoneTouchPhase phase
        {
            get { return m_Phase; }
        }
    }

    // An accelerometer sample, the same 16 bytes as FenraEngine.AccelerationEvent.
    [StructLayout(LayoutKind.Sequential)]
    public struct iPhoneAccelerationEvent
    {
        private Vector3 m_Acceleration;
        private float m_TimeDelta;

        public Vector3 acceleration
        {
            get { return m_Acceleration; }
        }

        public float deltaTime
        {
            get { return m_TimeDelta; }
        }

        public float timeDelta
        {
            get { return m_TimeDelta; }
        }
    }

    // A position of the location service (28 bytes: the timestamp is packed at byte 20).
    [StructLayout(LayoutKind.Sequential, Pack = 4)]
    public struct LocationInfo
    {
        private float m_Latitude;
        private float m_Longitude;
        private float m_Altitude;
        private float m_HorizontalAccuracy;
        private float m_VerticalAccuracy;
        private double m_Timestamp;

        public float latitude
        {
            get { return m_Latitude; }
        }

        public float longitude
        {
            get { return m_Longitude; }
        }

        public float altitude
        {
            get { return m_Altitude; }
        }

        public float horizontalAccuracy
        {
            get { return m_HorizontalAccuracy; }
        }

        public float verticalAccuracy
        {
            get { return m_VerticalAccuracy; }
        }

        // Seconds since 1 January 1970.
        public double timestamp
        {
            get { return m_Timestamp; }
        }
    }

    // The handheld view of the input layer: the same touch table and accelerometer queue as FenraEngine.Input, and
    // the last position of the location service.
    public sealed class iPhoneInput
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern iPhoneTouch GetTouch(int index);

        public static extern int touchCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static iPhoneTouch[] touches
        {
            get
            {
                int count = touchCount;
                iPhoneTouch[] result = new iPhoneTouch[count];
                for (int i = 0; i < count; i++)
                    result[i] = GetTouch(i);
                return result;
            }
        }

        public static extern bool multiTouchEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern iPhoneAccelerationEvent GetAccelerationEvent(int index);

        public static extern int accelerationEventCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static iPhoneAccelerationEvent[] accelerationEvents
        {
            get
            {
                int count = accelerationEventCount;
                iPhoneAccelerationEvent[] events = new iPhoneAccelerationEvent[count];
                for (int i = 0; i < count; i++)
                    events[i] = GetAccelerationEvent(i);
                return events;
            }
        }

        public static extern Vector3 acceleration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern DeviceOrientation orientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Prints a reminder while the location service is not running, and answers the stored position anyway
        // (zeros before the first).
        public static extern LocationInfo lastLocation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
