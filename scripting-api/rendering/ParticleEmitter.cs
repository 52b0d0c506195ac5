using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // The component that owns a particle system's particles and emits new ones; the derived emitters decide where
    // they appear. Sizes, energies and emissions below 0 (or not a number) are stored as 0.
    public class ParticleEmitter : Component
    {
        public ParticleEmitter()
        {
        }

        // Whether new particles are emitted each frame; switching it on starts at the current position.
        public extern bool emit
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A disabled emitter freezes its particles (they are still drawn).
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float minSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float maxSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Seconds a particle lives, drawn between the two.
        public extern float minEnergy
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float maxEnergy
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Particles per second, or per burst for a one-shot emitter.
        public extern float minEmission
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float maxEmission
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // How much of the emitter's own motion new particles inherit.
        public extern float emitterVelocityScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Degrees per second.
        public extern float angularVelocity
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float rndAngularVelocity
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool rndRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether particles move in world space or with the game object.
        public extern bool useWorldSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Vector3 worldVelocity
        {
            get
            {
                Vector3 value;
                INTERNAL_get_worldVelocity(out value);
                return value;
            }
            set { INTERNAL_set_worldVelocity(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_worldVelocity(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_worldVelocity(ref Vector3 value);

        public Vector3 localVelocity
        {
            get
            {
                Vector3 value;
                INTERNAL_get_localVelocity(out value);
                return value;
            }
            set { INTERNAL_set_localVelocity(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localVelocity(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localVelocity(ref Vector3 value);

        public Vector3 rndVelocity
        {
            get
            {
                Vector3 value;
                INTERNAL_get_rndVelocity(out value);
                return value;
            }
            set { INTERNAL_set_rndVelocity(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rndVelocity(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_rndVelocity(ref Vector3 value);

        public Vector3 tangentVelocity
        {
            get
            {
                Vector3 value;
                INTERNAL_get_tangentVelocity(out value);
                return value;
            }
            set { INTERNAL_set_tangentVelocity(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_tangentVelocity(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_tangentVelocity(ref Vector3 value);

        // The number of live particles.
        public extern int particleCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A copy of the particles (angles in degrees); setting drops those whose energy is 0 or less.
        public extern Particle[] particles
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Emits as many particles as one second of emission would, from the current position.
        public void Emit()
        {
            Emit2((int)Random.Range(minEmission, maxEmission));
        }

        // Emits count particles now, from the current position.
        public void Emit(int count)
        {
            Emit2(count);
        }

        // Emits one particle with these values (rotation in degrees, angular velocity in degrees per second).
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color)
        {
            Emit(pos, velocity, size, energy, color, 0.0f, 0.0f);
        }

        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color, float rotation,
                         float angularVelocity)
        {
            InternalEmitParticleArguments arguments = new InternalEmitParticleArguments();
            arguments.pos = pos;
            arguments.velocity = velocity;
            arguments.size = size;
            arguments.energy = energy;
            arguments.color = color;
            arguments.rotation = rotation;
            arguments.angularVelocity = angularVelocity;
            Emit3(ref arguments);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Emit2(int count);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Emit3(ref InternalEmitParticleArguments arguments);

        // Steps the system by deltaTime seconds now, besides its own frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Simulate(float deltaTime);

        public void ClearParticles()
        {
            INTERNAL_CALL_ClearParticles(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_ClearParticles(ParticleEmitter self);
    }

    // Spawns particles inside an ellipsoid around the game object; its settings are authored, not scripted.
    public sealed class EllipsoidParticleEmitter : ParticleEmitter
    {
        public EllipsoidParticleEmitter()
        {
        }
    }
}
