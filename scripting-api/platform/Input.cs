using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    public enum TouchPhase
    {
        Began = 0,
        Moved = 1,
        Stationary = 2,
        Ended = 3,
        Canceled = 4,
    }

    // The device's physical orientation, as the platform reports it.
    public enum DeviceOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
        FaceUp = 5,
        FaceDown = 6,
    }

    // One touch of this frame, copied whole from the engine's touch table (32 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct Touch
    {
        private int m_FingerId;
        private Vector2 m_Position;
        private Vector2 m_PositionDelta;
        private float m_TimeDelta;
        private int m_TapCount;
        private TouchPhase m_Phase;

        // The touch's slot in the engine's table: stable from its beginning to its end.
        public int fingerId
        {
            get { return m_FingerId; }
        }

        // Screen pixels, origin at the bottom left.
        public Vector2 position
        {
            get { return m_Position; }
        }

        public Vector2 deltaPosition
        {
            get { return m_PositionDelta; }
        }

        public float deltaTime
        {
            get { return m_TimeDelta; }
        }

        public int tapCount
        {
            get { return m_TapCount; }
        }

        public TouchPhase phase
        {
            get { return m_Phase; }
        }
    }

    // One accelerometer sample (16 bytes): g units on the device's axes, and the seconds since the sample before it.
    [StructLayout(LayoutKind.Sequential)]
    public struct AccelerationEvent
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
    }

    // What the input layer recorded before this frame began: touches, accelerometer, keys, buttons and axes. Every
    // call within one frame answers the same.
    public sealed class Input
    {
        private static Gyroscope s_MainGyro;

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool GetKeyInt(int key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool GetKeyString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool GetKeyUpInt(int key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool GetKeyUpString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool GetKeyDownInt(int key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool GetKeyDownString(string name);

        // Smoothed value of the named axis; 0 when no axis has the name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetAxis(string axisName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetAxisRaw(string axisName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetButton(string buttonName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetButtonDown(string buttonName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetButtonUp(string buttonName);

        public static bool GetKey(string name)
        {
            return GetKeyString(name);
        }

        public static bool GetKey(KeyCode key)
        {
            return GetKeyInt((int)key);
        }

        public static bool GetKeyDown(string name)
        {
            return GetKeyDownString(name);
        }

        public static bool GetKeyDown(KeyCode key)
        {
            return GetKeyDownInt((int)key);
        }

        public static bool GetKeyUp(string name)
        {
            return GetKeyUpString(name);
        }

        public static bool GetKeyUp(KeyCode key)
        {
            return GetKeyUpInt((int)key);
        }

        // No joysticks are enumerated on this platform: always an empty array.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string[] GetJoystickNames();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetMouseButton(int button);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetMouseButtonDown(int button);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetMouseButtonUp(int button);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetInputAxes();

        // Pixels, origin at the bottom left, z always 0; here it follows the average of this frame's touches.
        public static extern Vector3 mousePosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool anyKey
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool anyKeyDown
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The characters typed this frame.
        public static extern string inputString
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Vector3 acceleration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A new array on every read, oldest sample first.
        public static AccelerationEvent[] accelerationEvents
        {
            get
            {
                int count = accelerationEventCount;
                AccelerationEvent[] events = new AccelerationEvent[count];
                for (int i = 0; i < count; i++)
                    events[i] = GetAccelerationEvent(i);
                return events;
            }
        }

        // Raises FenraException "Index out of bounds." outside 0 to accelerationEventCount - 1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AccelerationEvent GetAccelerationEvent(int index);

        public static extern int accelerationEventCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A new array on every read: the touches of this frame in the engine's slot order.
        public static Touch[] touches
        {
            get
            {
                int count = touchCount;
                Touch[] result = new Touch[count];
                for (int i = 0; i < count; i++)
                    result[i] = GetTouch(i);
                return result;
            }
        }

        // Raises FenraException "Index out of bounds." outside 0 to touchCount - 1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Touch GetTouch(int index);

        public static extern int touchCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool eatKeyPressOnTextFieldFocus
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool multiTouchEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern DeviceOrientation deviceOrientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Always the zero vector on this platform.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3 GetPosition(int deviceID);

        // Always (0, 0, 0, 0) on this platform, not the identity.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Quaternion GetRotation(int deviceID);

        public static extern bool isGyroAvailable
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int mainGyroIndex_Internal();

        // The one gyroscope handle, made on the first read.
        public static Gyroscope gyro
        {
            get
            {
                if (s_MainGyro == null)
                    s_MainGyro = new Gyroscope(mainGyroIndex_Internal());
                return s_MainGyro;
            }
        }
    }
}
