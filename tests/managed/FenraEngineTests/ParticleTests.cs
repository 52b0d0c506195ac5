using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.ParticleEmitter, ParticleAnimator and ParticleRenderer over the engine's particle components.
    public static class ParticleTests
    {
        [Test]
        public static void EmitterSettingsReadBackAndNegativeAmountsBecomeZero()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                Assert.AreEqual(50.0f, emitter.maxEmission, "the default rate");
                Assert.IsTrue(emitter.emit, "emits by default");
                Assert.IsTrue(emitter.useWorldSpace, "in world space by default");
                emitter.minSize = 0.5f;
                emitter.maxEnergy = -1.0f;
                emitter.localVelocity = new Vector3(1, 2, 3);
                emitter.angularVelocity = 90.0f;
                Assert.AreEqual(0.5f, emitter.minSize, "minSize");
                Assert.AreEqual(0.0f, emitter.maxEnergy, "a negative energy is stored as 0");
                Assert.AreEqual(new Vector3(1, 2, 3), emitter.localVelocity, "localVelocity");
                Assert.AreEqual(90.0f, emitter.angularVelocity, "angularVelocity");
                emitter.emit = false;
                Assert.IsFalse(emitter.emit, "emit off");
            }
        }

        [Test]
        public static void EmittedParticlesReadBackInDegreesAndWriteBackWithoutTheDead()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                emitter.Emit(5);
                Assert.AreEqual(5, emitter.particleCount, "five emitted");
                emitter.ClearParticles();
                Assert.AreEqual(0, emitter.particleCount, "cleared");

                emitter.Emit(new Vector3(1, 2, 3), Vector3.up, 0.5f, 2.0f, Color.red, 90.0f, 45.0f);
                Particle[] particles = emitter.particles;
                Assert.AreEqual(1, particles.Length, "one particle");
                Assert.AreEqual(new Vector3(1, 2, 3), particles[0].position, "position");
                Assert.IsTrue(Math.Abs(90.0f - particles[0].rotation) < 1e-4f, "rotation in degrees");
                Assert.IsTrue(Math.Abs(45.0f - particles[0].angularVelocity) < 1e-4f, "spin in degrees per second");
                Assert.AreEqual(2.0f, particles[0].energy, "energy");
                Assert.AreEqual(Color.red, particles[0].color, "colour");

                Particle[] written = new Particle[3];
                for (int i = 0; i < 3; ++i)
                {
                    written[i].position = new Vector3(i, 0, 0);
                    written[i].energy = i == 1 ? 0.0f : 1.0f;
                }
                emitter.particles = written;
                particles = emitter.particles;
                Assert.AreEqual(2, particles.Length, "the particle without energy is dropped");
                Assert.AreEqual(2.0f, particles[1].position.x, "the others keep their order");
            }
        }

        [Test]
        public static void AnimatorColoursAndAutodestructReadBack()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                ParticleAnimator animator = emitter.gameObject.AddComponent<ParticleAnimator>();
                Color[] colors = animator.colorAnimation;
                Assert.AreEqual(5, colors.Length, "five keys");
                Assert.IsTrue(Math.Abs(10.0f / 255.0f - colors[0].a) < 1e-6f, "the first key's default alpha");
                colors[4] = new Color(0, 0, 1, 0);
                animator.colorAnimation = colors;
                Assert.AreEqual(new Color(0, 0, 1, 0), animator.colorAnimation[4], "the last key");
                Assert.IsFalse(animator.autodestruct, "off by default");
                animator.autodestruct = true;
                Assert.IsTrue(animator.autodestruct, "on");
                animator.force = new Vector3(0, -9, 0);
                animator.damping = 0.5f;
                Assert.AreEqual(new Vector3(0, -9, 0), animator.force, "force");
                Assert.AreEqual(0.5f, animator.damping, "damping");
            }
        }

        [Test]
        public static void RendererModeIsStoredAsGivenAndTilesMakeFrames()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                ParticleRenderer renderer = emitter.gameObject.AddComponent<ParticleRenderer>();
                Assert.AreEqual(ParticleRenderMode.Billboard, renderer.particleRenderMode, "billboards by default");
                renderer.particleRenderMode = (ParticleRenderMode)9;
                Assert.AreEqual(9, (int)renderer.particleRenderMode, "an unknown mode reads back");
                Assert.AreEqual(0, renderer.uvTiles.Length, "one tile is no flip-book");
                renderer.uvAnimationXTile = 2;
                renderer.uvAnimationYTile = 2;
                Rect[] frames = renderer.uvTiles;
                Assert.AreEqual(4, frames.Length, "two by two");
                Assert.AreEqual(0.5f, frames[0].y, "the first frame is the top left");
                Assert.IsTrue(renderer.widthCurve == null, "no curves");
                renderer.maxParticleSize = 0.1f;
                Assert.AreEqual(0.1f, renderer.maxParticleSize, "maxParticleSize");
            }
        }

        [Test]
        public static void ADestroyedEmitterRaisesTheNullReferenceException()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                Object.DestroyImmediate(emitter);
                Assert.Throws<NullReferenceException>(() => emitter.Emit(3), "Emit");
                Assert.Throws<NullReferenceException>(() => { int count = emitter.particleCount; }, "particleCount");
            }
        }
    }
}
