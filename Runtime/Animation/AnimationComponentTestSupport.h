#pragma once
// Test helper: animation components on real hierarchies, clips of straight-line curves, and a clock the tests set.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveTestSupport.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Input/TimeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AnimationTest
{
    constexpr int32_t kTransformClassID = 4;

    /// A clip whose curve moves the attribute of the transform at the path from `from` to `to` over `length`.
    inline AnimationClip* LineClip(const char* name, float from, float to, float length = 1.0f,
                                   const char* attribute = "m_LocalPosition.x", const char* path = "")
    {
        auto* clip = ObjectTest::Create<AnimationClip>(AnimationClip::kClassID);
        clip->SetName(name);
        const float slope = (to - from) / length;
        const AnimationCurve curve = CurveTest::MakeCurve({{0.0f, from, slope, slope}, {length, to, slope, slope}});
        clip->SetCurve(path, kTransformClassID, 0, attribute, &curve);
        return clip;
    }

    /// A root node with an animation component, an animation manager in its slot and a time manager.
    class ComponentFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            m_Time = ObjectTest::Create<TimeManager>(TimeManager::kClassID);
            SetGameManager(ManagerSlot::kTimeManager, m_Time);
            m_Manager = ObjectTest::Create<AnimationManager>(AnimationManager::kClassID);
            SetGameManager(ManagerSlot::kAnimationManager, m_Manager);
            m_Root = &m_Hierarchy.Node("Walker");
            m_Animation = static_cast<Animation*>(::AddComponent(*m_Root->GetGameObject(), Animation::kClassID));
            m_AnimationID = m_Animation->GetInstanceID();
        }
        void TearDown() override
        {
            if (Object* animation = InstanceIDToObject(m_AnimationID))
                DestroyObjectOrComponent(animation);
            for (auto it = m_Clips.rbegin(); it != m_Clips.rend(); ++it)
                if (Object* clip = InstanceIDToObject(*it))
                    DestroyObjectImmediate(clip);
            m_Clips.clear();
            SetGameManager(ManagerSlot::kAnimationManager, nullptr);
            DestroyObjectImmediate(m_Manager);
            SetGameManager(ManagerSlot::kTimeManager, nullptr);
            DestroyObjectImmediate(m_Time);
        }

        /// Adds a clip (kept until the fixture ends) under its own name.
        AnimationClip* Add(AnimationClip* clip)
        {
            Keep(clip);
            m_Animation->AddClip(*clip, clip->GetName(), Animation::kWholeClipFirst, Animation::kWholeClipLast, false);
            return clip;
        }
        AnimationClip* AddLine(const char* name, float from, float to, float length = 1.0f)
        {
            return Add(LineClip(name, from, to, length));
        }

        /// Destroyed with the fixture, unless something destroyed it first.
        void Keep(Object* clip) { m_Clips.push_back(clip->GetInstanceID()); }

        float X() const { return m_Root->GetLocalPosition().x; }

        AnimationTest::Hierarchy m_Hierarchy;
        TimeManager* m_Time = nullptr;
        AnimationManager* m_Manager = nullptr;
        Transform* m_Root = nullptr;
        Animation* m_Animation = nullptr;
        int32_t m_AnimationID = 0;
        std::vector<int32_t> m_Clips;
    };
} // namespace AnimationTest
