using System;
using System.Collections.Generic;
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

        private static Particle[] ParticlesOfEnergy(int count, float energy)
        {
            Particle[] particles = new Particle[count];
            for (int i = 0; i < count; ++i)
            {
                particles[i].position = new Vector3(i, 0, 0);
                particles[i].energy = energy;
                particles[i].startEnergy = energy;
                particles[i].size = 1.0f;
            }
            return particles;
        }

        [Test]
        public static void ParticlesWrittenBackChangeOnlyTheDeadAndTheStartEnergies()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                emitter.rndRotation = true;
                emitter.Emit(20);
                Particle[] before = emitter.particles;
                before[3].energy = 0.0f;
                before[7].startEnergy = 0.5f * before[7].energy;
                emitter.particles = before;
                Particle[] after = emitter.particles;
                Assert.AreEqual(19, after.Length, "the particle without energy is dropped");
                for (int i = 0, j = 0; i < before.Length; ++i)
                {
                    if (i == 3)
                        continue;
                    Assert.AreEqual(before[i].position, after[j].position, "position " + i);
                    Assert.AreEqual(before[i].velocity, after[j].velocity, "velocity " + i);
                    Assert.AreEqual(before[i].size, after[j].size, "size " + i);
                    Assert.IsTrue(Math.Abs(before[i].rotation - after[j].rotation) < 1e-3f, "rotation " + i);
                    Assert.AreEqual(before[i].energy, after[j].energy, "energy " + i);
                    Assert.AreEqual(Math.Max(before[i].startEnergy, before[i].energy), after[j].startEnergy,
                                    "start energy " + i);
                    Assert.AreEqual(before[i].color, after[j].color, "colour " + i);
                    ++j;
                }

                Particle[] one = ParticlesOfEnergy(1, 5.0f);
                one[0].startEnergy = 2.0f;
                one[0].rotation = 90.0f;
                one[0].color = new Color(0.5f, 2.0f, -1.0f, 1.0f);
                emitter.particles = one;
                Particle read = emitter.particles[0];
                Assert.AreEqual(5.0f, read.startEnergy, "the start energy rises to the energy");
                Assert.IsTrue(Math.Abs(90.0f - read.rotation) < 1e-4f, "90 degrees through radians");
                Assert.AreEqual(128.0f / 255.0f, read.color.r, "a channel of 0.5 is 128 / 255");
                Assert.AreEqual(1.0f, read.color.g, "channels are clamped to 1");
                Assert.AreEqual(0.0f, read.color.b, "and to 0");

                emitter.particles = ParticlesOfEnergy(4, 0.0f);
                Assert.AreEqual(0, emitter.particleCount, "all dead leaves none");
            }
        }

        [Test]
        public static void TheParticleCapHolds()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                List<string> logged = new List<string>();
                Application.RegisterLogCallback((message, stack, type) => logged.Add(message));
                try
                {
                    emitter.particles = ParticlesOfEnergy(20000, 1.0f);
                }
                finally
                {
                    Application.RegisterLogCallback(null);
                }
                Assert.AreEqual(16250, emitter.particleCount, "20000 assigned keeps 16250");
                Assert.IsTrue(logged.Contains("You are assigning more than 16250 particles"), "the limit is logged");
                Assert.AreEqual(16249.0f, emitter.particles[16249].position.x, "the first ones are kept");

                emitter.Emit(Vector3.zero, Vector3.up, 1.0f, 1.0f, Color.red);
                Assert.AreEqual(16250, emitter.particleCount, "one more at the cap adds nothing");

                emitter.ClearParticles();
                emitter.Emit(16240);
                Assert.AreEqual(16240, emitter.particleCount, "16240 emitted");
                emitter.Emit(100);
                Assert.AreEqual(16250, emitter.particleCount, "100 more stop at the cap");
            }
        }

        [Test]
        public static void EmitWithoutACountUsesTheWholeEmissionRange()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                emitter.minEmission = 2.5f;
                emitter.maxEmission = 2.9f;
                for (int i = 0; i < 5; ++i)
                {
                    emitter.ClearParticles();
                    emitter.Emit();
                    Assert.AreEqual(2, emitter.particleCount, "2.5 to 2.9 truncates to 2");
                }
                emitter.ClearParticles();
                emitter.Emit(0);
                Assert.AreEqual(0, emitter.particleCount, "a count of 0 emits nothing");
            }
        }

        [Test]
        public static void SettersStoreWhatTheyShould()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                emitter.minSize = -1.0f;
                emitter.rndAngularVelocity = -3.0f;
                emitter.emitterVelocityScale = -1.0f;
                emitter.angularVelocity = 45.0f;
                Assert.AreEqual(0.0f, emitter.minSize, "minSize -1 is stored as 0");
                Assert.AreEqual(0.0f, emitter.rndAngularVelocity, "rndAngularVelocity -3 is stored as 0");
                Assert.AreEqual(-1.0f, emitter.emitterVelocityScale, "emitterVelocityScale is stored unchanged");
                Assert.AreEqual(45.0f, emitter.angularVelocity, "angularVelocity is stored unchanged");

                ParticleRenderer renderer = emitter.gameObject.AddComponent<ParticleRenderer>();
                renderer.uvAnimationXTile = 0;
                Assert.AreEqual(1, renderer.uvAnimationXTile, "0 tiles are stored as 1");
                renderer.uvAnimationTilesX = 3;
                Assert.AreEqual(3, renderer.uvAnimationXTile, "uvAnimationTilesX is uvAnimationXTile");
                Assert.AreEqual(3, renderer.uvAnimationTilesX, "and reads it back");
                renderer.uvAnimationYTile = -2;
                Assert.AreEqual(1, renderer.uvAnimationYTile, "-2 rows are stored as 1");
                renderer.uvAnimationCycles = -1.0f;
                Assert.AreEqual(0.0f, renderer.uvAnimationCycles, "negative cycles are stored as 0");
                renderer.sizeLimit = 0.25f;
                Assert.AreEqual(0.25f, renderer.maxParticleSize, "sizeLimit is maxParticleSize");
                renderer.maxParticleSize = 0.75f;
                Assert.AreEqual(0.75f, renderer.sizeLimit, "and reads it back");
                renderer.widthCurve = new AnimationCurve();
                Assert.IsTrue(renderer.widthCurve == null, "widthCurve reads null after being set");
                Assert.Throws<NullReferenceException>(() => renderer.uvTiles = null, "uvTiles null");
            }
        }

        [Test]
        public static void ColorAnimationTakesExactlyFiveColours()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                ParticleAnimator animator = emitter.gameObject.AddComponent<ParticleAnimator>();
                Color[] before = animator.colorAnimation;
                FenraException wrong = Assert.Throws<FenraException>(() => animator.colorAnimation = new Color[4],
                                                                     "four colours");
                Assert.AreEqual(" Array needs to contain exactly 5 Colors for colorAnimation.", wrong.Message,
                                "the message, leading space included");
                Assert.Throws<FenraException>(() => animator.colorAnimation = new Color[6], "six colours");
                Assert.Throws<NullReferenceException>(() => animator.colorAnimation = null, "a null array");
                Assert.AreEqual(before[2], animator.colorAnimation[2], "a refused array changes nothing");

                Color[] colors = new Color[5];
                colors[1] = new Color(2.0f, 0.5f, 0.0f, 1.0f);
                animator.colorAnimation = colors;
                Color read = animator.colorAnimation[1];
                Assert.AreEqual(1.0f, read.r, "a component of 2.0 reads back 1.0");
                Assert.AreEqual(128.0f / 255.0f, read.g, "0.5 reads back 128 / 255");
            }
        }

        [Test]
        public static void SimulateStepsOnlyAnEnabledEmitter()
        {
            using (TestScene scene = new TestScene())
            {
                ParticleEmitter emitter = scene.Add<EllipsoidParticleEmitter>("Embers");
                emitter.enabled = false;
                emitter.Simulate(1.0f);
                Assert.AreEqual(0, emitter.particleCount, "a disabled emitter does nothing");
                emitter.enabled = true;
                emitter.Simulate(0.5f);
                Assert.IsTrue(emitter.particleCount > 0, "an enabled one emits");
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
                Assert.Throws<NullReferenceException>(() => { Particle[] all = emitter.particles; }, "particles");
                Assert.Throws<NullReferenceException>(() => emitter.Emit(), "Emit()");
                Assert.Throws<NullReferenceException>(() => emitter.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.red),
                                                      "Emit(position, ...)");
                Assert.Throws<NullReferenceException>(() => emitter.Simulate(1.0f), "Simulate");
            }
        }
    }
}
