using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Trails the target the way scripts usually write it, with the short SmoothDamp form, and prints where it is
    // after each frame as "follow: <frame> <time> <x> <y> <z> <target x> <target y> <target z>".
    public class SmoothFollowProbe : MonoBehaviour
    {
        public Transform target;
        public float smoothTime = 0.25f;
        private Vector3 m_Velocity;
        private int m_Frame;

        private void LateUpdate()
        {
            m_Frame++;
            transform.position = Vector3.SmoothDamp(transform.position, target.position, ref m_Velocity, smoothTime);
            Vector3 p = transform.position;
            Vector3 t = target.position;
            string line = string.Format(CultureInfo.InvariantCulture,
                                        "follow: {0} {1:R} {2:R} {3:R} {4:R} {5:R} {6:R} {7:R}", m_Frame, Time.time,
                                        p.x, p.y, p.z, t.x, t.y, t.z);
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}
