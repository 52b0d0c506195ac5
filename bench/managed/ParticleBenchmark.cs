using FenraEngine;

namespace FenraBenchmarks
{
    // The loop the native particle-script benchmark times (Runtime/ScriptBindings/ParticleBindingsBenchmark.cpp):
    // a script that reads every particle of a full emitter each step. It returns a value that depends on every
    // step.
    public static class ParticleLoops
    {
        public const int kParticleCount = 16250;
        private static ParticleEmitter s_Emitter;

        private static ParticleEmitter FullEmitter()
        {
            GameObject holder = new GameObject("Particles");
            ParticleEmitter emitter = holder.AddComponent<EllipsoidParticleEmitter>();
            emitter.emit = false;
            Particle[] particles = new Particle[kParticleCount];
            for (int i = 0; i < particles.Length; i++)
            {
                particles[i].position = new Vector3(i, 0.5f * i, -i);
                particles[i].energy = 1.0f + i;
                particles[i].startEnergy = 1.0f + i;
                particles[i].size = 0.25f;
                particles[i].color = Color.white;
            }
            emitter.particles = particles;
            return emitter;
        }

        public static float GetParticles(int count)
        {
            if (s_Emitter == null)
                s_Emitter = FullEmitter();
            float sum = 0.0f;
            for (int i = 0; i < count; i++)
            {
                Particle[] read = s_Emitter.particles;
                sum += read[i % read.Length].energy;
            }
            return CheckedSum(sum);
        }

        // A full emitter reads back whole: anything else is a failed run.
        private static float CheckedSum(float sum)
        {
            return s_Emitter.particleCount == kParticleCount ? sum : -1.0f;
        }
    }
}
