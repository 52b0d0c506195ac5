using FenraEngine;

namespace FenraPlayerTests
{
    // On a mesh particle system with a world collider: counts the "OnParticleCollision" calls it receives (each
    // naming the floor), and at frame 10 paints every particle green through `particles`, stops the emission and
    // emits five red particles at rest. Prints "rewritten: <count>" then, and "particle collisions: <count>" at
    // frame 30.
    public class MeshWorldProbe : MonoBehaviour
    {
        private int m_Frame;
        private int m_Collisions;
        private int m_Strangers;

        private void OnParticleCollision(GameObject other)
        {
            if (other != null && other.name == "Floor")
                ++m_Collisions;
            else
                ++m_Strangers;
        }

        private void Update()
        {
            ++m_Frame;
            if (m_Frame == 10)
            {
                ParticleEmitter emitter = GetComponent<ParticleEmitter>();
                Particle[] particles = emitter.particles;
                for (int i = 0; i < particles.Length; ++i)
                    particles[i].color = Color.green;
                emitter.particles = particles;
                emitter.emit = false;
                foreach (Vector3 position in RedPositions)
                    emitter.Emit(position, Vector3.zero, 0.3f, 100.0f, Color.red);
                System.Console.Out.WriteLine("rewritten: " + particles.Length);
                System.Console.Out.Flush();
            }
            if (m_Frame == 30)
            {
                System.Console.Out.WriteLine("particle collisions: " + m_Collisions + ", from others: " + m_Strangers);
                System.Console.Out.Flush();
            }
        }

        // Clear of the green shell, which reaches under 2 units from the sphere's centre by frame 40.
        public static readonly Vector3[] RedPositions = {
            new Vector3(-2.6f, 0.5f, 0.0f), new Vector3(-2.6f, 2.2f, 0.0f), new Vector3(2.6f, 0.5f, 0.0f),
            new Vector3(2.6f, 2.2f, 0.0f),  new Vector3(0.0f, 3.0f, 0.0f),
        };
    }
}
