// Material curves on a real hierarchy: an animation component whose clip animates properties of a child's
// renderer material, sampled through the component and through SampleAnimation.

#include "Runtime/Animation/AnimationMaterialWrites.h"

#include "Runtime/Animation/AnimationComponentTestSupport.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>

using AnimationTest::ComponentFixture;
using ObjectTest::LogRecorder;

namespace
{
    // The class that the clips' curves name as their target, so that they bind to the renderer's
    // material.
    constexpr int32_t kMaterialClassID = 21;

    FastPropertyName Name(const char* name)
    {
        return FastPropertyName(name);
    }

    /// A ramp from `from` at 0 to `to` at 1.
    AnimationCurve Ramp(float from, float to)
    {
        // Both slopes equal the rise over one second, so the curve is a straight line: Ramp(1, 3)
        // gives 2 at 0.5.
        return CurveTest::MakeCurve({{0.0f, from, to - from, to - from}, {1.0f, to, to - from, to - from}});
    }

    // Adds a child "Body" whose renderer has one shared material in slot 0. The tests sample
    // curves and compare the slot with m_Shared to see whether the renderer got its own copy.
    class AnimationMaterialWritesTest : public ComponentFixture
    {
    protected:
        void SetUp() override
        {
            ComponentFixture::SetUp();
            // Bound objects are watched for their destruction through it.
            m_Notifications = ObjectTest::Create<NotificationManager>(NotificationManager::kClassID);
            SetGameManager(ManagerSlot::kNotificationManager, m_Notifications);
            Transform& body = m_Hierarchy.Node("Body", m_Root);
            // The ID is kept, not a pointer, so that the tear-down can look the object up and skip
            // it if it is gone.
            m_BodyID = body.GetGameObject()->GetInstanceID();
            m_Renderer = static_cast<MeshRenderer*>(::AddComponent(*body.GetGameObject(), MeshRenderer::kClassID));
            m_Shared = Made(Material::CreateEmpty(0));
            m_Shared->SetName("Paint");
            FenraPropertySheet& saved = m_Shared->GetWritableSavedProperties();
            // The saved sheet needs these entries too, since the tests read the saved values back
            // from it.
            saved.m_Colors[Name("_Color")] = ColorRGBAf(1, 1, 1, 1);
            saved.m_TexEnvs[Name("_MainTex")] = FenraTexEnv();
            // No shader declares them, so the runtime sheet holds them only once set.
            m_Shared->SetColor(Name("_Color"), ColorRGBAf(1, 1, 1, 1));
            m_Shared->SetTextureScale(Name("_MainTex"), Vector2f(1, 1));
            m_Shared->SetTextureOffset(Name("_MainTex"), Vector2f(0, 0));
            m_Renderer->SetMaterial(m_Shared, 0);
        }
        void TearDown() override
        {
            ComponentFixture::TearDown();
            // Before the scene goes with the fixture's members.
            if (auto* body = static_cast<Fenra::GameObject*>(InstanceIDToObject(m_BodyID)))
                DestroyGameObjectHierarchy(*body);
            // Materials are looked up by ID, so one that was already destroyed is passed over.
            for (int32_t id : m_Made)
                if (Object* object = InstanceIDToObject(id))
                    DestroyObjectImmediate(object);
            // The slot is emptied before the manager is destroyed, so it does not go on pointing
            // at a dead object.
            SetGameManager(ManagerSlot::kNotificationManager, nullptr);
            DestroyObjectImmediate(m_Notifications);
        }

        // Notes the material for destruction in the tear-down and hands the same pointer back, so
        // it can wrap the expression that creates or finds the material.
        Material* Made(Material* material)
        {
            m_Made.push_back(material->GetInstanceID());
            return material;
        }

        /// A clip of material curves on "Body" (and the root's x moving from 0 to 1 when asked), played alone
        /// with weight 1 at the time.
        AnimationClip& PlayAt(std::initializer_list<std::pair<const char*, AnimationCurve>> curves, double time,
                              bool moveRoot = false)
        {
            // The line clip brings the root's position curve with it; the other choice starts with
            // no curves. Both get the same name, under which the state is looked up below.
            AnimationClip* clip = moveRoot ? AnimationTest::LineClip("Tint", 0.0f, 1.0f)
                                           : ObjectTest::Create<AnimationClip>(AnimationClip::kClassID);
            clip->SetName("Tint");
            for (const auto& [attribute, curve] : curves)
                clip->SetCurve("Body", kMaterialClassID, 0, attribute, &curve);
            Add(clip);
            AnimationState* state = m_Animation->GetState("Tint");
            // Sampling takes only enabled states with a weight above 0.0001, so both must be set
            // before SampleNow.
            state->SetEnabled(true);
            state->SetWeight(1.0f);
            state->SetTime(time);
            m_Animation->SampleNow();
            return *clip;
        }

        // The material now in the slot: the shared one until a curve is written, the renderer's
        // own copy after that.
        Material* Slot(int index) const { return m_Renderer->GetMaterial(index).Get(); }

        RendererTestSupport::SceneFixture m_Scene;
        NotificationManager* m_Notifications = nullptr;
        int32_t m_BodyID = 0;
        MeshRenderer* m_Renderer = nullptr;
        Material* m_Shared = nullptr;
        std::vector<int32_t> m_Made;
    };
} // namespace

TEST_F(AnimationMaterialWritesTest, ColourChannelsReachTheRenderersOwnCopyAndNotTheSharedMaterial)
{
    // A quarter of the way along, red has risen from 0 to 0.25 and alpha has fallen from 1 to
    // 0.75. Green and blue have no curve.
    PlayAt({{"_Color.r", Ramp(0, 1)}, {"_Color.a", Ramp(1, 0)}}, 0.25);
    Material* own = Slot(0);
    ASSERT_NE(own, m_Shared) << "the first write gives the renderer its own copy";
    // Sampling created this copy, so it has to be noted here to be destroyed in the tear-down.
    Made(own);
    EXPECT_EQ(own->GetOwner(), m_Renderer->GetInstanceID());
    const ColorRGBAf colour = own->GetColor(Name("_Color"));
    EXPECT_NEAR(colour.r, 0.25f, 1e-5f);
    EXPECT_EQ(colour.g, 1.0f) << "channels no curve drives keep their value";
    EXPECT_NEAR(colour.a, 0.75f, 1e-5f);
    EXPECT_NEAR(own->GetSavedProperties().m_Colors.at(Name("_Color")).r, 0.25f, 1e-5f) << "the saved value too";
    EXPECT_EQ(m_Shared->GetColor(Name("_Color")), ColorRGBAf(1, 1, 1, 1));

    m_Animation->GetState("Tint")->SetTime(0.5);
    m_Animation->SampleNow();
    EXPECT_EQ(Slot(0), own) << "later samples write the same copy";
    EXPECT_NEAR(own->GetColor(Name("_Color")).r, 0.5f, 1e-5f);
}

TEST_F(AnimationMaterialWritesTest, FloatsTextureRotationScaleAndOffsetTakeTheirSetters)
{
    // Halfway along the ramps the expected values are 1 for the float, 45 for the rotation, 2 for
    // the x scale and 0.25 for the y offset.
    PlayAt({{"_Glossy", Ramp(0, 2)},
            {"_MainTex.rotation", Ramp(0, 90)},
            {"_MainTex.scale.x", Ramp(1, 3)},
            {"_MainTex.offset.y", Ramp(0, 0.5f)}},
           0.5);
    Material* own = Made(Slot(0));
    ASSERT_NE(own, m_Shared);
    EXPECT_NEAR(own->GetFloat(Name("_Glossy")), 1.0f, 1e-5f);
    const FenraTexEnv& texture = own->GetSavedProperties().m_TexEnvs.at(Name("_MainTex"));
    EXPECT_NEAR(texture.m_Rotation, 45.0f, 1e-4f);
    EXPECT_NEAR(own->GetTextureScale(Name("_MainTex")).x, 2.0f, 1e-5f);
    // Scale y and offset x have no curve, so they must still hold the 1 and 0 given in the set-up.
    EXPECT_EQ(own->GetTextureScale(Name("_MainTex")).y, 1.0f);
    EXPECT_NEAR(own->GetTextureOffset(Name("_MainTex")).y, 0.25f, 1e-5f);
    EXPECT_EQ(own->GetTextureOffset(Name("_MainTex")).x, 0.0f);
}

TEST_F(AnimationMaterialWritesTest, ASlotAtOrPastTheMaterialCountIsNotWrittenUntilTheRendererHasIt)
{
    // Three curves but two targets: red and green share slot 1, and blue goes to slot 0. Slot 1
    // does not exist yet, so its two values are dropped.
    PlayAt({{"[1]._Color.r", Ramp(0, 1)}, {"[1]._Color.g", Ramp(0, 1)}, {"_Color.b", Ramp(0, 1)}}, 0.5);
    ASSERT_EQ(m_Animation->GetBindings().GetMaterials().size(), 2u) << "one entry per renderer and slot";
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 1) << "writing never grows the renderer's list";
    Made(Slot(0));

    Material* second = Made(Material::CreateEmpty(0));
    // The list is lengthened first, so that slot 1 exists when the material is put there. The clip
    // and its state stay as they were.
    m_Renderer->SetMaterialCount(2);
    m_Renderer->SetMaterial(second, 1);
    m_Animation->SampleNow();
    Material* own = Slot(1);
    ASSERT_NE(own, second) << "once the slot exists, its copy is written";
    Made(own);
    // Red and green both arrive in one copy, since the two curves share a material entry.
    EXPECT_NEAR(own->GetColor(Name("_Color")).r, 0.5f, 1e-5f);
    EXPECT_NEAR(own->GetColor(Name("_Color")).g, 0.5f, 1e-5f);
}

TEST_F(AnimationMaterialWritesTest, DestroyingTheRendererClearsTheBindingsAtOnceAndTheNextSampleRebinds)
{
    // The moving root adds a position curve to the colour curve, which makes two bound curves.
    PlayAt({{"_Color.r", Ramp(0, 1)}}, 0.5, true);
    ASSERT_EQ(m_Animation->GetBindings().GetBoundCurves().size(), 2u);
    Made(Slot(0));

    LogRecorder log;
    // The bindings must be emptied during the destruction itself, not at the next sample, because
    // they refer to the renderer that is going away.
    ASSERT_TRUE(DestroyObjectOrComponent(m_Renderer));
    EXPECT_TRUE(m_Animation->GetBindings().GetBoundCurves().empty()) << "nothing points into the dead renderer";
    EXPECT_TRUE(m_Animation->GetBindings().GetMaterials().empty());
    // Rebinding finds no renderer on Body any more, so the colour curve stays unbound while the
    // root's line still plays and gives 0.75.
    m_Animation->GetState("Tint")->SetTime(0.75);
    m_Animation->SampleNow();
    ASSERT_EQ(m_Animation->GetBindings().GetBoundCurves().size(), 1u) << "the position curve alone";
    EXPECT_NEAR(X(), 0.75f, 1e-5f);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(AnimationMaterialWritesTest, SamplingAClipOntoAGameObjectWritesItsMaterialsToo)
{
    auto* clip = ObjectTest::Create<AnimationClip>(AnimationClip::kClassID);
    Keep(clip);
    const AnimationCurve red = Ramp(0, 1);
    clip->SetCurve("Body", kMaterialClassID, 0, "_Color.r", &red);
    // Slot 3 is past the renderer's single material, so this curve must be ignored without adding
    // slots.
    clip->SetCurve("Body", kMaterialClassID, 0, "[3]._Color.r", &red);
    // The clip was not added to the component, so no animation state takes part; it is sampled
    // straight onto the hierarchy.
    SampleAnimation(*m_Root->GetGameObject(), *clip, 0.5f, 1);
    Material* own = Made(Slot(0));
    ASSERT_NE(own, m_Shared);
    EXPECT_NEAR(own->GetColor(Name("_Color")).r, 0.5f, 1e-5f);
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 1);
}
