using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Prints what the joint on its game object does, one line a fixed step: "hinge: <step> <angle>" for a hinge,
    // "<name>: <step> <x> <y> <z>" (its body's position) for any other. With `pushAtStep` above 0 it pushes its
    // body up with `push` newtons at that step; a joint that breaks is printed as "OnJointBreak: <impulse>".
    public class JointProbe : MonoBehaviour
    {
        public int pushAtStep;
        public float push;
        private int m_Step;

        private void FixedUpdate()
        {
            m_Step++;
            if (m_Step == pushAtStep)
                rigidbody.AddForce(new Vector3(0, push, 0));
            HingeJoint hinge = hingeJoint;
            string line;
            if (hinge != null)
            {
                line = string.Format(CultureInfo.InvariantCulture, "hinge: {0} {1:R}", m_Step, hinge.angle);
            }
            else
            {
                Vector3 p = rigidbody.position;
                line = string.Format(CultureInfo.InvariantCulture, "{0}: {1} {2:R} {3:R} {4:R}", name, m_Step, p.x,
                                     p.y, p.z);
            }
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }

        private void OnJointBreak(float impulse)
        {
            System.Console.Out.WriteLine(string.Format(CultureInfo.InvariantCulture, "OnJointBreak: {0:R}", impulse));
            System.Console.Out.Flush();
        }
    }
}
