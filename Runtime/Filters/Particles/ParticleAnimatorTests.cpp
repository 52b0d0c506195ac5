/*
 * Tests the animator at two levels. Most cases call Animate directly on hand-made particles with
 * their own ParticleSystemInfo, which isolates the arithmetic from emission. The autodestruct
 * cases and the end of the size case run whole emitter frames through Frame instead, because they
 * depend on what the emitter reports. The fixture's AddAnimator builds the system and has to run
 * before m_Emitter is used.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/Filters/Particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
    using ParticleTestSupport::MakeParticle;
    using ParticleTestSupport::ParticleSystemTest;

    class ParticleAnimatorTest : public ParticleSystemTest
    {
    protected:
        // Builds a system that carries an animator and remembers its emitter, so a test can change
        // emission settings and run frames while holding the animator itself.
        ParticleAnimator& AddAnimator()
        {
            EllipsoidParticleEmitter& emitter = AddSystem({"ParticleAnimator"});
            m_Emitter = &emitter;
            return AnimatorOf(emitter);
        }
        /// Animates for seconds in steps of deltaTime.
        static void AnimateFor(ParticleAnimator& animator, ParticleArray& particles, ParticleSystemInfo& info,
                               float seconds, float deltaTime)
        {
            // Rounded rather than truncated, so a quotient that lands just below a whole number
            // does not lose a step.
            const int steps = static_cast<int>(std::lround(seconds / deltaTime));
            for (int i = 0; i < steps; ++i)
                animator.Animate(particles, info, deltaTime);
        }

        // Null until AddAnimator has run.
        ParticleEmitter* m_Emitter = nullptr;
    };

    // Compares channel by channel with a tolerance, since the blend fraction is quantised to 255
    // steps and may leave a channel one off its key.
    void ExpectAnimatorColorNear(ColorRGBA32 actual, ColorRGBA32 expected, int tolerance)
    {
        EXPECT_LE(std::abs(actual.r - expected.r), tolerance);
        EXPECT_LE(std::abs(actual.g - expected.g), tolerance);
        EXPECT_LE(std::abs(actual.b - expected.b), tolerance);
        EXPECT_LE(std::abs(actual.a - expected.a), tolerance);
    }
} // namespace

TEST_F(ParticleAnimatorTest, DampingHalvesTheSpeedPerSecondAtAnyFrameRate)
{
    ParticleAnimator& animator = AddAnimator();
    animator.SetDamping(0.5f);
    // These steps split a second into 10, 50 and 4 frames. The per-frame factors multiply up to
    // 0.5 in each case, so the speed goes from 4 to 2 and then to 1.
    for (float deltaTime : {0.1f, 0.02f, 0.25f})
    {
        ParticleArray particles = {MakeParticle(Vector3f::zero, Vector3f(4, 0, 0), 10.0f, 10.0f)};
        ParticleSystemInfo info;
        AnimateFor(animator, particles, info, 1.0f, deltaTime);
        EXPECT_NEAR(particles[0].velocity.x, 2.0f, 1e-4f) << deltaTime;
        AnimateFor(animator, particles, info, 1.0f, deltaTime);
        EXPECT_NEAR(particles[0].velocity.x, 1.0f, 1e-4f) << deltaTime;
    }
}

// After step k the vertical speed is -k, so the fall is 0.1 x (1 + 2 + ... + 10) = 5.5. Moving by
// the velocity from before the step would give 4.5, which is how the test pins down the order of
// the two updates.
TEST_F(ParticleAnimatorTest, DampingOneKeepsTheVelocityAndForceAddsToIt)
{
    ParticleAnimator& animator = AddAnimator();
    animator.SetForce(Vector3f(0, -10, 0));
    ParticleArray particles = {MakeParticle(Vector3f::zero, Vector3f(1, 0, 0), 10.0f, 10.0f)};
    ParticleSystemInfo info;
    AnimateFor(animator, particles, info, 1.0f, 0.1f);
    EXPECT_NEAR(particles[0].velocity.x, 1.0f, 1e-6f);
    EXPECT_NEAR(particles[0].velocity.y, -10.0f, 1e-4f);
    EXPECT_NEAR(particles[0].position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(particles[0].position.y, -5.5f, 1e-4f) << "each step moves by the new velocity";
}

TEST_F(ParticleAnimatorTest, SizeGrowOneDoublesTheSizePerSecond)
{
    ParticleAnimator& animator = AddAnimator();
    animator.SetSizeGrow(1.0f);
    ParticleArray particles = {MakeParticle(Vector3f::zero, Vector3f::zero, 10.0f, 10.0f)};
    ParticleSystemInfo info;
    AnimateFor(animator, particles, info, 1.0f, 0.05f);
    EXPECT_NEAR(particles[0].size, 2.0f, 1e-4f);
    // Two more seconds at another step length: three doublings in total take the size from 1 to 8.
    AnimateFor(animator, particles, info, 2.0f, 0.1f);
    EXPECT_NEAR(particles[0].size, 8.0f, 1e-3f);
}

TEST_F(ParticleAnimatorTest, AParticleReachingExactlyZeroGoesThatFrameAndTheLastTakesItsSlot)
{
    ParticleAnimator& animator = AddAnimator();
    // 0.25 - 0.25 is exactly zero in floating point, so this particle sits right on the edge of
    // the energy test, which demands more than zero to live.
    ParticleArray particles = {MakeParticle(Vector3f(1, 0, 0), Vector3f::zero, 0.25f, 1.0f),
                               MakeParticle(Vector3f(2, 0, 0), Vector3f::zero, 1.0f, 1.0f),
                               MakeParticle(Vector3f(3, 0, 0), Vector3f::zero, 1.0f, 1.0f)};
    ParticleSystemInfo info;
    animator.Animate(particles, info, 0.25f);
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(particles[0].position, Vector3f(3, 0, 0)) << "the third moved into the first slot";
    EXPECT_EQ(particles[1].position, Vector3f(2, 0, 0));
    EXPECT_EQ(info.bounds.m_Min, Vector3f(2, 0, 0));
    EXPECT_EQ(info.bounds.m_Max, Vector3f(3, 0, 0)) << "the dead do not grow the bounds";
}

TEST_F(ParticleAnimatorTest, TheColourRunsFromTheFirstKeyAtBirthToTheLastAtDeath)
{
    ParticleAnimator& animator = AddAnimator();
    const ColorRGBA32 keys[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(200, 50, 0, 200),
                                 ColorRGBA32(128, 128, 0, 128), ColorRGBA32(50, 200, 0, 60), ColorRGBA32(0, 0, 255, 0)};
    for (int key = 0; key < 5; ++key)
        animator.SetColorKey(key, keys[key]);
    const float deltaTime = 0.01f;
    // Born this frame (energy e + dt), halfway, and about to die.
    ParticleArray particles = {MakeParticle(Vector3f::zero, Vector3f::zero, 2.0f + deltaTime, 2.0f),
                               MakeParticle(Vector3f::zero, Vector3f::zero, 1.0f + deltaTime, 2.0f),
                               MakeParticle(Vector3f::zero, Vector3f::zero, 1e-6f + deltaTime, 2.0f)};
    ParticleSystemInfo info;
    animator.Animate(particles, info, deltaTime);
    ASSERT_EQ(particles.size(), 3u);
    // Energy is reduced before the colour is chosen, so the positions are 4, 2 and nearly 0. The
    // first is clamped just below 4 and rounds to the birth key, the second lands on the middle
    // key and the third on the death key.
    ExpectAnimatorColorNear(particles[0].color, keys[0], 1);
    ExpectAnimatorColorNear(particles[1].color, keys[2], 1);
    ExpectAnimatorColorNear(particles[2].color, keys[4], 1);

    animator.SetDoesAnimateColor(false);
    // A colour that no blend of the keys would give here, so an overwrite would show.
    particles[0].color = ColorRGBA32(1, 2, 3, 4);
    animator.Animate(particles, info, deltaTime);
    EXPECT_EQ(particles[0].color, ColorRGBA32(1, 2, 3, 4));
}

TEST_F(ParticleAnimatorTest, StopSimulationFreezesParticlesAndBounds)
{
    ParticleAnimator& animator = AddAnimator();
    // The 2 seconds simulated below are twice the particle's energy, so it would be gone if it
    // aged. The bounds are preset because a frozen frame must return before they are reset.
    animator.SetStopSimulation(true);
    ParticleArray particles = {MakeParticle(Vector3f(1, 1, 1), Vector3f(5, 0, 0), 1.0f, 1.0f)};
    ParticleSystemInfo info;
    info.bounds = MinMaxBounds(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    AnimateFor(animator, particles, info, 2.0f, 0.1f);
    ASSERT_EQ(particles.size(), 1u) << "frozen particles do not age";
    EXPECT_EQ(particles[0].position, Vector3f(1, 1, 1));
    EXPECT_EQ(particles[0].energy, 1.0f);
    EXPECT_EQ(info.bounds.m_Min, Vector3f(-1, -1, -1));
    EXPECT_EQ(info.bounds.m_Max, Vector3f(1, 1, 1));
}

TEST_F(ParticleAnimatorTest, AutodestructNeverFiresForAnEmitterThatNeverEmitted)
{
    ParticleAnimator& animator = AddAnimator();
    animator.SetAutodestruct(true);
    // Emission is off before the first frame, so there are no particles to arm the system and
    // nothing has been emitted. Being empty is then not enough to destroy it.
    m_Emitter->SetEmit(false);
    for (int frame = 0; frame < 10; ++frame)
        Frame(*m_Emitter, 0.1f);
    EXPECT_TRUE(SystemAlive());
    EXPECT_EQ(animator.GetAutodestructState(), ParticleAnimator::kAutodestructOn);
}

TEST_F(ParticleAnimatorTest, AutodestructArmsOnParticlesAndDestroysWhenTheyAreGone)
{
    ParticleAnimator& animator = AddAnimator();
    animator.SetAutodestruct(true);
    m_Emitter->SetMinEnergy(0.2f);
    m_Emitter->SetMaxEnergy(0.2f);
    Frame(*m_Emitter, 0.1f);
    // One frame with live particles is enough to move the state from on to armed.
    EXPECT_EQ(animator.GetAutodestructState(), ParticleAnimator::kAutodestructArmed);
    m_Emitter->SetEmit(false);
    // SystemAlive is asked before each frame because m_Emitter must not be used once its game
    // object is gone. Ten frames leave ample time for energies of 0.2 to run out and for the empty
    // frame that requests the destruction.
    for (int frame = 0; frame < 10 && SystemAlive(); ++frame)
        Frame(*m_Emitter, 0.1f);
    EXPECT_FALSE(SystemAlive());
}

// In the shrinking case growth is 0.5 squared, 0.25: the product is 1 and the sum 4.25, so the sum
// wins. With no growth the factor is 1, and 0.5 gives 1.5.
TEST_F(ParticleAnimatorTest, TheLargestSizeIsNeverBelowTheGrownMaximum)
{
    struct SizeCase
    {
        float maxSize;
        float grow;
        float maxEnergy;
        float expected;
    };
    // The product where it is larger, the sum (what the system always used) where that is.
    for (const SizeCase& c : {SizeCase{2.0f, 1.0f, 3.0f, 16.0f}, SizeCase{0.1f, 1.0f, 3.0f, 8.1f},
                              SizeCase{0.5f, 0.0f, 5.0f, 1.5f}, SizeCase{4.0f, -0.5f, 2.0f, 4.25f}})
        EXPECT_FLOAT_EQ(ParticleAnimator::MaxGrownSize(c.maxSize, c.grow, c.maxEnergy), c.expected)
            << c.maxSize << " " << c.grow << " " << c.maxEnergy;

    ParticleAnimator& animator = AddAnimator();
    animator.SetSizeGrow(1.0f);
    m_Emitter->SetMaxSize(2.0f);
    m_Emitter->SetMinSize(2.0f);
    Frame(*m_Emitter, 0.1f);
    // The same formula reached through a real frame. The factor 8 is 2 to the power 3, so it
    // relies on the emitter's maximum energy being 3, which this test does not set.
    EXPECT_FLOAT_EQ(m_Emitter->GetInfo().maxParticleSize, 2.0f * 8.0f);
}

TEST_F(ParticleAnimatorTest, ASpinAboutTheWorldUpAxisTurnsVelocities)
{
    ParticleAnimator& animator = AddAnimator();
    // One full turn per second in radians, so 0.25 s is a quarter turn.
    animator.SetWorldRotationAxis(Vector3f(0, 2.0f * kPI, 0));
    ParticleArray particles = {MakeParticle(Vector3f::zero, Vector3f(1, 0, 0), 10.0f, 10.0f)};
    ParticleSystemInfo info;
    info.useWorldSpace = true;
    // The spin is applied as a straight sideways push, which lengthens the velocity slightly. At
    // 0.001 s the angle per step is about 0.0063, and 250 steps raise the speed by only about 0.5
    // percent, hence the check that it exceeds 1.
    AnimateFor(animator, particles, info, 0.25f, 0.001f);
    // A quarter turn about +y takes +x towards -z; the cross product adds a little speed every step.
    EXPECT_LT(particles[0].velocity.x, 0.1f);
    EXPECT_LT(particles[0].velocity.z, -0.9f);
    EXPECT_GT(Magnitude(particles[0].velocity), 1.0f);
}
