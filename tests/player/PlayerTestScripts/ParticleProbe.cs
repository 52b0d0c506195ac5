using FenraEngine;

namespace FenraPlayerTests
{
    // Emits three lasting particles from its object's emitter when it starts, red at x -1, green at 0 and blue at
    // 1 (y 0, z 5), and prints "particles: <count>" once the first frame has gone by.
    public class ParticleProbe : MonoBehaviour
    {
        private bool m_Printed;

        private void Start()
        {
            ParticleEmitter emitter = GetComponent<ParticleEmitter>();
            emitter.emit = false;
            emitter.Emit(new Vector3(-1, 0, 5), Vector3.zero, 0.5f, 100.0f, Color.red);
            emitter.Emit(new Vector3(0, 0, 5), Vector3.zero, 0.5f, 100.0f, Color.green);
            emitter.Emit(new Vector3(1, 0, 5), Vector3.zero, 0.5f, 100.0f, Color.blue);
        }

        private void Update()
        {
            if (m_Printed)
                return;
            m_Printed = true;
            System.Console.Out.WriteLine("particles: " + GetComponent<ParticleEmitter>().particleCount);
            System.Console.Out.Flush();
        }
    }
}
