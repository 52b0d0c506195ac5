// The audio listener: which listener the kit hears and which one sources measure from, its velocity from frame to
// frame, its orientation, and filters that join the master group as they are added.

#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioSourceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace AudioKit;

using AudioListenerTest = AudioSourceTestSupport::SceneAudioTest;

// Two listeners 100 apart make the two rules distinguishable: the kit keeps the attributes written
// last, while the source's curve is evaluated against the head of the manager's list.
TEST_F(AudioListenerTest, TheKitHearsTheListenerUpdatedLastWhileSourcesMeasureFromTheFirst)
{
    AudioListener* first = NewListener(Vector3f(0, 0, 0));
    AudioListener* second = NewListener(Vector3f(0, 0, 100));
    ASSERT_EQ(m_Manager->GetFirstListener(), first);
    AudioSource* source = NewSource(NewClip(44100, 0.5f, true));
    Keyframe level[2];
    // The curve reaches 1 at distance 100, so measuring from the second listener would give a pan
    // level of 1 instead of the expected 0.
    level[1].time = 100.0f;
    level[1].value = 1.0f;
    source->GetPanLevelCurve().Assign(level, level + 2);
    source->Play(0);
    m_Manager->Update();

    const Vector heard = KitListenerPosition();
    EXPECT_EQ(heard.z, 100.0f) << "both update the kit's one listener in list order";
    // Starts outside the expected result, so a getter that writes nothing cannot pass for a level
    // of 0.
    float panLevel = -1.0f;
    source->GetMainChannel().Get3DPanLevel(&panLevel);
    EXPECT_EQ(panLevel, 0.0f) << "measured from the first listener, on which the source stands";
    // Inverse-distance roll-off from the listener heard: 100 away at minimum distance 1.
    const float far = Peak(Render(1024));
    // The expected peak is 0.5 * 2 / 100 = 0.01; once the source is heard from distance 0, the
    // last check expects 100 times that, about 1.
    EXPECT_NEAR(far, 0.5f * 2.0f / 100.0f, 1e-4f);

    Fenra::GameObject* secondObject = second->GetGameObject();
    // The pointer leaves m_Objects before the object is destroyed, so the fixture keeps no
    // dangling entry.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), static_cast<Object*>(secondObject)));
    DestroyGameObjectHierarchy(*secondObject);
    m_Manager->Update();
    EXPECT_EQ(KitListenerPosition().z, 0.0f);
    EXPECT_NEAR(Peak(Render(1024)), 100.0f * far, 1e-3f) << "heard from the first listener now";
}

// With a clock of 50 frames per second, a move of 0.1 in one frame is a velocity of 0.1 * 50 = 5,
// and -0.2 gives -10.
TEST_F(AudioListenerTest, VelocityIsTheMovePerFrameOverTheFrameTime)
{
    StartFrameClock(50);
    AudioListener* listener = NewListener(Vector3f(3, 0, 0));
    Frame(); // the listener was placed after it joined the manager
    struct Step
    {
        Vector3f move;
        Vector3f velocity;
    };
    // The repeated 0.1 step shows that velocity does not accumulate, and the final zero step that
    // it drops to 0 in the first frame without movement.
    const Step steps[] = {{Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
                          {Vector3f(0.1f, 0, 0), Vector3f(5, 0, 0)},
                          {Vector3f(0.1f, 0, 0), Vector3f(5, 0, 0)},
                          {Vector3f(0, -0.2f, 0.04f), Vector3f(0, -10, 2)},
                          {Vector3f(0, 0, 0), Vector3f(0, 0, 0)}};
    Vector3f position(3, 0, 0);
    for (const Step& step : steps)
    {
        position += step.move;
        TransformOf(*listener).SetPosition(position);
        Frame();
        Vector kitPosition;
        Vector velocity;
        ASSERT_EQ(m_Manager->GetSystem()->Get3DListenerAttributes(0, &kitPosition, &velocity, nullptr, nullptr), kOk);
        EXPECT_FLOAT_EQ(kitPosition.x, position.x);
        EXPECT_NEAR(velocity.x, step.velocity.x, 1e-3f);
        EXPECT_NEAR(velocity.y, step.velocity.y, 1e-3f);
        EXPECT_NEAR(velocity.z, step.velocity.z, 1e-3f);
        EXPECT_EQ(listener->GetLastPosition(), position);
    }
}

TEST_F(AudioListenerTest, OrientationIsTheTransformsDirectionsAndANearZeroOneTakesTheSafeDefault)
{
    AudioListener* listener = NewListener(Vector3f(0, 0, 0));
    struct Case
    {
        // Quaternion components are in x, y, z, w order: the second case is a quarter turn about
        // y, which takes forward from +z to +x and leaves up alone.
        Quaternionf rotation;
        Vector forward;
        Vector up;
    };
    // x = 1/sqrt(2) alone is no unit quaternion: it turns both axes into (almost) nothing.
    const Case cases[] = {{Quaternionf::identity, {0, 0, 1}, {0, 1, 0}},
                          {Quaternionf(0, 0.70710678f, 0, 0.70710678f), {1, 0, 0}, {0, 1, 0}},
                          {Quaternionf(0.70710678f, 0, 0, 0), {0, 0, 0}, {0, 0, 0}}};
    for (const Case& c : cases)
    {
        // The unnormalized setter matters for the third case: normalized, that quaternion would be
        // a half turn about x and forward would be (0, 0, -1) instead of zero.
        TransformOf(*listener).SetRotationUnnormalized(c.rotation);
        m_Manager->Update();
        // Filled with 9 so that the zeros expected in the third case must really have been written
        // by the kit.
        Vector forward{9, 9, 9};
        Vector up{9, 9, 9};
        ASSERT_EQ(m_Manager->GetSystem()->Get3DListenerAttributes(0, nullptr, nullptr, &forward, &up), kOk);
        EXPECT_NEAR(forward.x, c.forward.x, 1e-5f);
        EXPECT_NEAR(forward.y, c.forward.y, 1e-5f);
        EXPECT_NEAR(forward.z, c.forward.z, 1e-5f);
        EXPECT_NEAR(up.x, c.up.x, 1e-5f);
        EXPECT_NEAR(up.y, c.up.y, 1e-5f);
        EXPECT_NEAR(up.z, c.up.z, 1e-5f);
    }
}

TEST_F(AudioListenerTest, AFilterAddedAtRunTimeJoinsTheMasterGroupAtOnce)
{
    // The handler has to be registered before the tables are built, or adding a component would
    // not reach the listener.
    AudioListener::RegisterMessages();
    MessageHandler::BuildTables();
    // Without a filter function ApplyFilters returns early and the filter would never join the
    // master group.
    SetAudioFilterDSPFunction(&AudioSourceTestSupport::GainFilterDSP);
    AudioSourceTestSupport::NextFilterGain() = 0.5f;
    AudioListener* listener = NewListener(Vector3f(0, 0, 0));
    AudioSource* source = NewSource(NewClip(44100, 0.5f));
    source->Play(0);
    m_Manager->Update();
    const float before = Peak(Render(1024));
    // A silent render would satisfy both comparisons below, since 0.5 * 0 is still 0.
    ASSERT_GT(before, 0.0f);

    constexpr int32_t kLowPassFilter = ClassTable::IDOf("AudioLowPassFilter");
    AudioSource* idle = NewSource(nullptr, Vector3f(5, 0, 0));
    ASSERT_NE(AddComponent(*idle->GetGameObject(), kLowPassFilter), nullptr);
    EXPECT_FLOAT_EQ(Peak(Render(1024)), before) << "a filter beside another source acts on that source only";

    // No manager update runs between this and the render, so the halved peak can come only from
    // the message handler calling ApplyFilters.
    ASSERT_NE(AddComponent(*listener->GetGameObject(), kLowPassFilter), nullptr);
    EXPECT_FLOAT_EQ(Peak(Render(1024)), 0.5f * before) << "without waiting for an update";
}
