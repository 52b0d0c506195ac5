/*
 * Checks the emitter's arithmetic and bookkeeping through ellipsoid emitters built by the shared
 * fixture. Most tests add a system, change a few settings, run frames of a chosen length and
 * compare counts, remainders or records with values worked out by hand. Others call the emission
 * and script access methods directly, to reach the particle cap, the unit conversions and the
 * logged errors. Emission is mostly tested without an animator, so that no particle dies and the
 * change in count is exactly what was emitted.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include "Runtime/Filters/Particles/ParticleTestSupport.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using ParticleTestSupport::ParticleSystemTest;

    /// count particles of energy 1 written through the scripts' path.
    std::vector<ManagedParticle> EmitterTestParticles(size_t count, float energy = 1.0f)
    {
        // Value initialisation zeroes the position, velocity and angles, so a test sets only the
        // fields it is about.
        ManagedParticle particle{};
        particle.size = 1.0f;
        particle.energy = energy;
        particle.startEnergy = energy;
        particle.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        return std::vector<ManagedParticle>(count, particle);
    }

    class ParticleEmitterTest : public ParticleSystemTest
    {
    };
} // namespace

TEST_F(ParticleEmitterTest, TheDefaultsAreThoseOfANewEmitter)
{
    EllipsoidParticleEmitter& emitter = AddSystem();
    EXPECT_FLOAT_EQ(emitter.GetMinSize(), 0.1f);
    EXPECT_FLOAT_EQ(emitter.GetMaxSize(), 0.1f);
    EXPECT_EQ(emitter.GetMinEnergy(), 3.0f);
    EXPECT_EQ(emitter.GetMaxEnergy(), 3.0f);
    EXPECT_EQ(emitter.GetMinEmission(), 50.0f);
    EXPECT_EQ(emitter.GetMaxEmission(), 50.0f);
    EXPECT_FLOAT_EQ(emitter.GetEmitterVelocityScale(), 0.05f);
    EXPECT_TRUE(emitter.GetUseWorldSpace());
    EXPECT_TRUE(emitter.GetEmit());
    EXPECT_TRUE(emitter.GetEnabled());
    EXPECT_FALSE(emitter.GetOneShot());
    EXPECT_EQ(emitter.GetEllipsoid(), Vector3f(1, 1, 1));
    EXPECT_EQ(emitter.GetMinEmitterRange(), 0.0f);
    // No particle has been emitted or written yet, so nothing has grown the bounds.
    EXPECT_TRUE(emitter.GetInfo().bounds.IsEmpty());
    EXPECT_TRUE(emitter.IsInEmitterList()) << "its game object is active";
}

TEST_F(ParticleEmitterTest, FiftyASecondForThreeSecondsReserves151AndEmitsOneTwoTwoAtThirtyFrames)
{
    EllipsoidParticleEmitter& emitter = AddSystem();
    const float frame = 1.0f / 30.0f;
    // Each frame adds 50 / 30 = 1.667 to the remainder: 1.667 emits 1, 2.333 emits 2 and 2.0 emits
    // 2, after which the pattern repeats. Six frames make 10 particles, which is 50 a second over
    // 0.2 s.
    const size_t expected[] = {1, 2, 2, 1, 2, 2};
    size_t before = 0;
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        Frame(emitter, frame);
        // Checked on every frame: the room is reserved on the first one and must not change while
        // the settings stay the same.
        EXPECT_EQ(emitter.GetParticles().capacity(), 151u) << "150 + 0.99999994 is 151 in single precision";
        EXPECT_EQ(emitter.GetParticleCount() - before, expected[i]) << "frame " << i;
        before = emitter.GetParticleCount();
    }
    EXPECT_TRUE(emitter.GetInfo().hasEmitted);
    EXPECT_TRUE(emitter.GetInfo().emitting);
}

TEST_F(ParticleEmitterTest, APausedClockEmitsNothingAndKeepsTheRemainder)
{
    EllipsoidParticleEmitter& emitter = AddSystem();
    Frame(emitter, 1.0f / 30.0f);
    const size_t count = emitter.GetParticleCount();
    const float remainder = emitter.GetEmissionRemainder();
    // The first frame emits 1 of 1.667, so about 0.667 is left. The check makes sure there is a
    // remainder to lose before the clock stops.
    EXPECT_GT(remainder, 0.6f);
    for (int i = 0; i < 3; ++i)
        Frame(emitter, 0.0f);
    EXPECT_EQ(emitter.GetParticleCount(), count);
    // Exact equality is right here: a zero frame time adds 0 to the remainder and takes no whole
    // particle from it.
    EXPECT_EQ(emitter.GetEmissionRemainder(), remainder);
}

TEST_F(ParticleEmitterTest, AFullArrayStopsContinuousEmissionWithoutAnAnimator)
{
    EllipsoidParticleEmitter& emitter = AddSystem();
    // At 5 particles a frame, 200 frames ask for about 1000, far more than the room of 151.
    for (int i = 0; i < 200; ++i)
        Frame(emitter, 0.1f);
    EXPECT_EQ(emitter.GetParticleCount(), 151u);
}

TEST_F(ParticleEmitterTest, AOneShotEmitterBurstsOnlyWhenEmpty)
{
    struct OneShotCase
    {
        const char* what;
        bool animator;
        bool autodestruct;
    };
    for (const OneShotCase& c : {OneShotCase{"no animator", false, false}, OneShotCase{"animator", true, false},
                                 OneShotCase{"autodestruct", true, true}})
    {
        EllipsoidParticleEmitter& emitter = c.animator ? AddSystem({"ParticleAnimator"}) : AddSystem();
        emitter.SetOneShot(true);
        emitter.SetMinEmission(20.0f);
        emitter.SetMaxEmission(20.0f);
        // Equal minimum and maximum take the chance out of the burst size and the lifetime, so the
        // counts below can be exact.
        emitter.SetMinEnergy(0.5f);
        emitter.SetMaxEnergy(0.5f);
        if (c.animator)
            AnimatorOf(emitter).SetAutodestruct(c.autodestruct);

        Frame(emitter, 0.1f);
        ASSERT_EQ(emitter.GetParticleCount(), 20u) << c.what;
        std::vector<size_t> counts;
        // Autodestruct may destroy the object within a frame, after which the emitter reference
        // must not be used. That is why the system is tested both before the frame and before the
        // count is read.
        for (int frame = 0; frame < 12 && SystemAlive(); ++frame)
        {
            Frame(emitter, 0.1f);
            if (SystemAlive())
                counts.push_back(emitter.GetParticleCount());
        }
        if (!c.animator)
        {
            // The array never empties, so the condition for another burst is never met.
            EXPECT_EQ(counts, std::vector<size_t>(12, 20u)) << "nothing ages the particles";
            continue;
        }
        if (c.autodestruct)
        {
            EXPECT_FALSE(SystemAlive()) << "the object is destroyed instead of bursting again";
            // The frame after the last particle died destroys the object.
            EXPECT_EQ(counts, (std::vector<size_t>{20, 20, 20, 20, 0})) << "alive until all died";
            continue;
        }
        // Energy 0.521 (the time manager's 0.02 s on top) lasts five frames of 0.1 s; the sixth empties the array,
        // the seventh bursts again.
        EXPECT_EQ(counts, (std::vector<size_t>{20, 20, 20, 20, 0, 20, 20, 20, 20, 20, 0, 20})) << c.what;
    }
}

TEST_F(ParticleEmitterTest, EmissionStopsAtTheCapAndEmitSingleRefusesThere)
{
    EllipsoidParticleEmitter& emitter = AddSystem();
    const std::vector<ManagedParticle> particles = EmitterTestParticles(kMaxParticleCount - 5);
    emitter.WriteParticles(particles.data(), particles.size());
    // Called directly, so only the cap limits the count and not the room reserved for steady
    // emission. The factor 0 leaves the emitter's motion out.
    emitter.EmitParticles(10, 0.0f);
    EXPECT_EQ(emitter.GetParticleCount(), kMaxParticleCount) << "16245 + 10 emits only 5";
    emitter.EmitSingle(Vector3f(1, 2, 3), Vector3f::zero, 1.0f, 1.0f, ColorRGBA32(1, 2, 3, 4), 0.0f, 0.0f);
    EXPECT_EQ(emitter.GetParticleCount(), kMaxParticleCount);
    // The count alone would not show a refused particle written over the last slot.
    EXPECT_NE(emitter.GetParticles().back().position, Vector3f(1, 2, 3));
}

TEST_F(ParticleEmitterTest, EmitSingleConvertsDegreesAndGrowsTheBounds)
{
    EllipsoidParticleEmitter& emitter = AddSystem();
    emitter.EmitSingle(Vector3f(1, 2, 3), Vector3f(0, 1, 0), 0.5f, 2.0f, ColorRGBA32(10, 20, 30, 40), 180.0f, 90.0f);
    ASSERT_EQ(emitter.GetParticleCount(), 1u);
    const ParticleRecord& particle = emitter.GetParticles()[0];
    // 180 / 360 x 2 pi is pi, and the 90 degrees per second below become pi / 2.
    EXPECT_FLOAT_EQ(particle.rotation, kPI);
    EXPECT_FLOAT_EQ(particle.angularVelocity, kPI / 2.0f);
    EXPECT_EQ(particle.energy, 2.0f);
    EXPECT_EQ(particle.startEnergy, 2.0f);
    EXPECT_EQ(particle.color, ColorRGBA32(10, 20, 30, 40));
    // A single position makes both corners of the bounds the same point.
    EXPECT_EQ(emitter.GetInfo().bounds.m_Min, Vector3f(1, 2, 3));
    EXPECT_EQ(emitter.GetInfo().bounds.m_Max, Vector3f(1, 2, 3));
}

TEST_F(ParticleEmitterTest, WriteParticlesDropsTheExhaustedAndKeepsTheOrder)
{
    EllipsoidParticleEmitter& emitter = AddSystem();
    std::vector<ManagedParticle> particles = EmitterTestParticles(3);
    // The dead particle sits in the middle, so the last one has to move from index 2 to index 1.
    // The start energy of 0.5 lies below both living energies and must be raised.
    const float energies[3] = {1.0f, 0.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
    {
        particles[static_cast<size_t>(i)].energy = energies[i];
        particles[static_cast<size_t>(i)].startEnergy = 0.5f;
        particles[static_cast<size_t>(i)].position = Vector3f(static_cast<float>(i), 0, 0);
        particles[static_cast<size_t>(i)].rotation = 90.0f;
    }
    emitter.WriteParticles(particles.data(), particles.size());
    ASSERT_EQ(emitter.GetParticleCount(), 2u);
    EXPECT_EQ(emitter.GetParticles()[0].energy, 1.0f);
    EXPECT_EQ(emitter.GetParticles()[1].energy, 2.0f);
    EXPECT_EQ(emitter.GetParticles()[1].startEnergy, 2.0f) << "start energy is at least the energy";
    EXPECT_FLOAT_EQ(emitter.GetParticles()[0].rotation, kPI / 2.0f);
    EXPECT_EQ(emitter.GetInfo().bounds.m_Max, Vector3f(2, 0, 0));
    EXPECT_EQ(emitter.GetInfo().bounds.m_Min, Vector3f(0, 0, 0)) << "dropped particles grow the bounds too";

    // Reading back checks the opposite conversions: radians to degrees, and the stored colour to
    // four floats.
    std::vector<ManagedParticle> read(2);
    emitter.ReadParticles(read.data(), 0, 2);
    EXPECT_FLOAT_EQ(read[0].rotation, 90.0f);
    EXPECT_EQ(read[1].position, Vector3f(2, 0, 0));
    EXPECT_FLOAT_EQ(read[1].color.a, 1.0f);
}

TEST_F(ParticleEmitterTest, OutOfBoundsReadsAndOversizedWritesAreLogged)
{
    EllipsoidParticleEmitter& emitter = AddSystem();
    const std::vector<ManagedParticle> two = EmitterTestParticles(2);
    emitter.WriteParticles(two.data(), two.size());
    struct ReadCase
    {
        int first;
        int count;
    };
    // Two particles are stored. The cases are a negative start, a range of 1 + 2 = 3, a count of 3
    // from the start, and an empty range that begins at 3, past the end.
    for (const ReadCase& c : {ReadCase{-1, 1}, ReadCase{1, 2}, ReadCase{0, 3}, ReadCase{3, 0}})
    {
        // A new recorder for each case, so that exactly one message is expected every time.
        ScopedLogRecorder log;
        std::vector<ManagedParticle> out(4, ManagedParticle{});
        // A marker value no stored particle has, since their size is 1; it survives only if the
        // read leaves the output alone.
        out[0].size = 42.0f;
        emitter.ReadParticles(out.data(), c.first, c.count);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Reading out of bounds particles"}) << c.first;
        EXPECT_EQ(out[0].size, 42.0f) << "nothing copied";
    }

    ScopedLogRecorder log;
    // One particle over the cap is enough: 16251 are passed, the message is logged and 16250 are
    // kept.
    const std::vector<ManagedParticle> many = EmitterTestParticles(kMaxParticleCount + 1);
    emitter.WriteParticles(many.data(), many.size());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"You are assigning more than 16250 particles"});
    EXPECT_EQ(emitter.GetParticleCount(), kMaxParticleCount);
}

TEST_F(ParticleEmitterTest, NegativeOrNaNAmountsCountAsZero)
{
    EllipsoidParticleEmitter& emitter = AddSystem();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    emitter.SetMinSize(-1.0f);
    emitter.SetMaxSize(nan);
    emitter.SetMinEnergy(-2.0f);
    emitter.SetMaxEnergy(nan);
    emitter.SetMinEmission(nan);
    emitter.SetMaxEmission(-50.0f);
    for (float value : {emitter.GetMinSize(), emitter.GetMaxSize(), emitter.GetMinEnergy(), emitter.GetMaxEnergy(),
                        emitter.GetMinEmission(), emitter.GetMaxEmission()})
        EXPECT_EQ(value, 0.0f);
    // With every amount at 0 the room is 0.99999994 cut down to 0, so the rate and the count are 0
    // too.
    Frame(emitter, 0.1f);
    EXPECT_EQ(emitter.GetParticleCount(), 0u);

    // Infinite amounts (scripts may set them) fill the system up to its cap and no further.
    const float infinity = std::numeric_limits<float>::infinity();
    emitter.SetMinEmission(infinity);
    emitter.SetMaxEmission(infinity);
    emitter.SetMaxEnergy(infinity);
    // The rate is held to the room of 16251, so a frame of 0.1 s asks for about 1625 particles.
    for (int frame = 0; frame < 3; ++frame)
        Frame(emitter, 0.1f);
    EXPECT_LE(emitter.GetParticleCount(), kMaxParticleCount);
    // Subtracting infinity from infinity would give NaN; the limited rate keeps the remainder an
    // ordinary number.
    EXPECT_FALSE(std::isnan(emitter.GetEmissionRemainder()));
}

TEST_F(ParticleEmitterTest, TheListFollowsActivityInJoiningOrder)
{
    EllipsoidParticleEmitter& first = AddSystem();
    EllipsoidParticleEmitter& second = AddSystem();
    EXPECT_TRUE(first.IsInEmitterList());
    first.GetGameObject()->Deactivate(DeactivateMode::Normal);
    EXPECT_FALSE(first.IsInEmitterList());
    EXPECT_FALSE(first.GetInfo().hasEmitted);
    // Joining again appends the emitter, so first now stands behind second in the list.
    first.GetGameObject()->Activate();
    EXPECT_TRUE(first.IsInEmitterList());
    EXPECT_TRUE(second.IsInEmitterList());

    // The frame steps every emitter of the list with the time manager's delta time.
    ParticleEmitter::UpdateAllParticleSystems();
    // The flag depends on the emit switch and not on the number of particles made, so it holds
    // whatever the frame time is.
    EXPECT_TRUE(first.GetInfo().hasEmitted);
    EXPECT_TRUE(second.GetInfo().hasEmitted);

    second.SetEnabled(false);
    // Cleared by hand because a step never clears it; if it is set again, the disabled emitter was
    // stepped.
    second.GetInfo().hasEmitted = false;
    ParticleEmitter::UpdateAllParticleSystems();
    EXPECT_FALSE(second.GetInfo().hasEmitted) << "a disabled emitter's step does nothing";
    EXPECT_TRUE(second.IsInEmitterList());
}

TEST_F(ParticleEmitterTest, SwitchingEmitOnSnapsThePosition)
{
    EllipsoidParticleEmitter& emitter = AddSystem({}, Vector3f(0, 0, 0));
    // An ellipsoid of size zero puts no offset on new particles, so their positions show exactly
    // where the emitter was taken to be.
    emitter.SetEllipsoid(Vector3f::zero);
    Frame(emitter, 0.1f);
    emitter.SetEmit(false);
    emitter.GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(100, 0, 0));
    // With emission off the frame does not update the stored positions, so they still hold the
    // origin when emission is switched back on.
    Frame(emitter, 0.1f);
    emitter.SetEmit(true);
    const size_t before = emitter.GetParticleCount();
    Frame(emitter, 0.1f);
    // Without this check the loop below could pass by looking at no particles at all.
    ASSERT_GT(emitter.GetParticleCount(), before);
    for (size_t i = before; i < emitter.GetParticleCount(); ++i)
        EXPECT_EQ(emitter.GetParticles()[i].position, Vector3f(100, 0, 0)) << "not spread along the way";
}

TEST_F(ParticleEmitterTest, TwoRunsOfTheSameFramesGiveByteEqualParticles)
{
    auto run = [this]
    {
        // What loading a level does to the generators.
        ParticleRandom::SeedAll(2, 3, 4, 5);
        EllipsoidParticleEmitter& emitter = AddSystem({"ParticleAnimator"}, Vector3f(1, 2, 3));
        emitter.SetRndVelocity(Vector3f(1, 2, 3));
        emitter.SetRndRotation(true);
        emitter.SetRndAngularVelocity(45.0f);
        // The minimum energy and emission now differ from their maximums of 3 and 50, so lifetimes
        // and rates really depend on the generators.
        emitter.SetMinEnergy(0.5f);
        emitter.SetMinEmission(20.0f);
        AnimatorOf(emitter).SetRndForce(Vector3f(2, 2, 2));
        for (int frame = 0; frame < 40; ++frame)
        {
            // The emitter moves 0.1 along x each frame, which brings the inherited velocity into
            // the comparison.
            emitter.GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(0.1f * frame, 2, 3));
            // Every third frame is twice as long as the others, so the remainder is carried over
            // uneven steps.
            Frame(emitter, frame % 3 == 0 ? 1.0f / 30.0f : 1.0f / 60.0f);
        }
        const ParticleArray& particles = emitter.GetParticles();
        std::vector<uint8_t> bytes(particles.size() * sizeof(ParticleRecord));
        // The records are copied out before the object is destroyed, because the array belongs to
        // the emitter. Comparing bytes also catches differences too small for a float tolerance.
        std::memcpy(bytes.data(), particles.data(), bytes.size());
        DestroyGameObjectHierarchy(*emitter.GetGameObject());
        return bytes;
    };
    const std::vector<uint8_t> first = run();
    const std::vector<uint8_t> second = run();
    // Two empty runs would be equal as well, so more than ten particles must be alive at the end.
    ASSERT_GT(first.size(), 10 * sizeof(ParticleRecord));
    EXPECT_TRUE(first == second);
}
