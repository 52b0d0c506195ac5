using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Drives the car of its game object through the wheel colliders below it: `motorTorque` on every wheel for
    // the first `driveFrames` frames, then `brakeTorque`; from frame `steerFrom` the wheels whose names start
    // with "Front" steer by `steerAngle`. Prints "car: <frame> <x> <y> <z> <rpm> <grounded wheels>" each frame,
    // with the first wheel's rpm.
    public class CarDriver : MonoBehaviour
    {
        public float motorTorque = 400;
        public float brakeTorque = 800;
        public float steerAngle = 20;
        public int driveFrames = 60;
        public int steerFrom = 30;
        private int m_Frame;
        private WheelCollider[] m_Wheels;

        private void Start()
        {
            m_Wheels = GetComponentsInChildren<WheelCollider>(false);
        }

        private void Update()
        {
            m_Frame++;
            int grounded = 0;
            foreach (WheelCollider wheel in m_Wheels)
            {
                bool driving = m_Frame <= driveFrames;
                wheel.motorTorque = driving ? motorTorque : 0;
                wheel.brakeTorque = driving ? 0 : brakeTorque;
                if (m_Frame >= steerFrom && wheel.name.StartsWith("Front"))
                    wheel.steerAngle = steerAngle;
                if (wheel.isGrounded)
                    grounded++;
            }
            Vector3 p = transform.position;
            float rpm = m_Wheels.Length > 0 ? m_Wheels[0].rpm : 0;
            System.Console.Out.WriteLine(string.Format(CultureInfo.InvariantCulture, "car: {0} {1:R} {2:R} {3:R} {4:R} {5}",
                                                       m_Frame, p.x, p.y, p.z, rpm, grounded));
            System.Console.Out.Flush();
        }
    }
}
