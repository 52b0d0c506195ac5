using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Shoots its body along +z at `speed` when it starts, and prints "ball: <step> <z>" on standard output after
    // every fixed step.
    public class FastBallProbe : MonoBehaviour
    {
        public float speed;
        private int m_Step;

        private void Start()
        {
            rigidbody.velocity = new Vector3(0, 0, speed);
        }

        private void FixedUpdate()
        {
            m_Step++;
            string line = string.Format(CultureInfo.InvariantCulture, "ball: {0} {1:R}", m_Step,
                                        rigidbody.position.z);
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}
