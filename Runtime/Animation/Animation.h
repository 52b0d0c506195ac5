#pragma once
// Animation: plays clips on the transform hierarchy below its game object. It owns one AnimationState per clip
// (built on first need), plays, cross-fades, blends and queues them, keeps chosen layers in step, advances every
// state once per frame (or per fixed step when it animates physics) through the animation manager, and then samples
// and blends them onto the hierarchy (AnimationSampling.cpp).
//
// Culling decides whether the manager updates it at all: type 0 always animates; types 1 to 3 animate only while
// something of it is seen (its renderers, its clips' bounds or bounds of its own), and catch up at once when they
// come into view.

#include "Runtime/Animation/AnimationBindingSet.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Animation;

class Animation : public Behaviour
{
    FENRA_OBJECT(Animation, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// Bit 4 of a play mode: every layer, not only the played state's.
    enum PlayMode : int32_t
    {
        kStopSameLayer = 0,
        kPlayQueuedMode = 1,
        kStopAll = 4,
    };
    enum CullingType : int32_t
    {
        kCullAlwaysAnimate = 0,
        kCullBasedOnRenderers = 1,
        kCullBasedOnClipBounds = 2,
        kCullBasedOnUserBounds = 3,
    };
    /// The first and last frame that mean the whole clip in AddClip.
    static constexpr int32_t kWholeClipFirst = INT32_MIN;
    static constexpr int32_t kWholeClipLast = INT32_MAX;

    Animation(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Animation() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Animation, "m_Animation");
        transfer.Transfer(m_Animations, "m_Animations");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Align();
        transfer.Transfer(m_CullingType, "m_CullingType");
        transfer.Transfer(m_UserAABB, "m_UserAABB");
    }

    void AfterLoad(AfterLoadMode mode) override;
    void Deactivate(DeactivateMode mode) override;
    void AddToUpdateLists() override { AddToManager(); }
    void RemoveFromUpdateLists() override { RemoveFromManager(); }

    // [SECTION] States

    /// Creates one state per clip of the list when there are none yet.
    void BuildAnimationStates();
    AnimationState* GetState(const std::string& name);
    AnimationState* FindStateWithClip(const AnimationClip* clip);
    /// In list order (creation order until a sample sorts them).
    const std::vector<AnimationState*>& GetStates()
    {
        BuildAnimationStates();
        return m_States;
    }
    int32_t GetStateCount() { return static_cast<int32_t>(GetStates().size()); }

    // [SECTION] Playback

    /// False, with the could-not-be-found message, when no state has the name.
    bool Play(const std::string& name, int32_t playMode);
    bool PlayDefaultAnimation(int32_t playMode);
    void CrossFade(const std::string& name, float fadeLength, int32_t playMode);
    void CrossFadeState(AnimationState& target, float fadeLength, int32_t playMode, bool stopQueued);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    void BlendState(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* CrossFadeQueued(const std::string& name, float fadeLength, int32_t queueMode, int32_t playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int32_t queueMode, int32_t playMode);
    AnimationState* CloneState(AnimationState& state);
    void Stop();
    void StopByName(const std::string& name);
    void Rewind();
    void RewindByName(const std::string& name);
    bool IsPlaying(const std::string& name);
    bool IsPlayingAny();
    void SyncLayer(int32_t layer) { m_SyncedLayers.insert(layer); }
    void SetWrapMode(int32_t mode);

    // [SECTION] Clips

    void AddClip(AnimationClip& clip, const std::string& newName, int32_t firstFrame, int32_t lastFrame,
                 bool addLoopFrame);
    void RemoveClip(const AnimationClip& clip);
    void RemoveClipByName(const std::string& name);
    int32_t GetClipCount() const { return static_cast<int32_t>(m_Animations.size()); }
    const std::vector<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    AnimationClip* GetDefaultClip() const { return m_Animation; }
    void SetDefaultClip(AnimationClip* clip) { m_Animation = clip; }

    // [SECTION] Updating and sampling

    /// One update: synced layers, every enabled state, the queue, then the sample.
    void UpdateAnimation(double now);
    /// Samples at once when any state plays with weight.
    void SampleNow();
    /// The whole blend onto the hierarchy.
    void Sample();
    /// Drops the bindings; the next sample rebinds.
    void ClearBindings() { m_Bindings.Clear(); }
    const AnimationBindingSet& GetBindings() const { return m_Bindings; }

    // [SECTION] Settings and culling

    int32_t GetWrapMode() const { return m_WrapMode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type);
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    /// Type 1: visible when any claimed renderer was seen.
    void UpdateVisibleFromRenderers();
    void RecomputeClipBounds();
    AABB GetLocalBounds() const;
    void SetUserBounds(const AABB& bounds);

    /// The instance IDs of the renderers claimed for culling type 1.
    std::vector<int32_t>& GetCullingRenderers() { return m_CullingRenderers; }

    /// The manager's lists.
    void AddToManager();
    void RemoveFromManager();
    ListNode<Animation>& GetManagerNode() { return m_ManagerNode; }

private:
    struct QueuedState
    {
        int32_t playMode;
        float fadeLength;
        AnimationState* state;
    };

    void LogNotFound(const std::string& name, int line) const;
    void LogNotAttached(const AnimationState& state, int line) const;
    bool IsInList(const AnimationState* state) const;
    /// Removes the state from the list and the queue and deletes it.
    void DeleteState(AnimationState* state);
    AnimationState* AppendState(const std::string& name, AnimationClip* clip);
    int32_t StateWrapMode(const AnimationClip* clip) const;
    void SyncLayers();
    bool ProcessQueue();
    void CollectCullingRenderers();
    void ReleaseCulling();
    void SetUpCulling();

    // Sampling (AnimationSampling.cpp).
    void UpdateActiveStates();
    void BlendActiveStates();
    void BlendAllStates();
    void BlendAdditiveStates();

    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = kCullAlwaysAnimate;
    AABB m_UserAABB;

    std::vector<AnimationState*> m_States;
    std::vector<QueuedState> m_Queue;
    std::set<int32_t> m_SyncedLayers;
    int32_t m_ChangeFlags = 0;
    bool m_Visible = false;
    AABB m_ClipBounds;
    std::vector<int32_t> m_CullingRenderers;
    ListNode<Animation> m_ManagerNode;
    /// Set while the component lives; a handler that destroys it mid-update clears the update's copy.
    bool* m_DeletionWatch = nullptr;
    /// The copy of the states an update walks, kept so that a steady frame allocates nothing; an update nested
    /// inside a handler walks a copy of its own.
    std::vector<AnimationState*> m_Walk;
    bool m_Walking = false;

    AnimationBindingSet m_Bindings;
    static constexpr int32_t kMaxActiveStates = 32;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int32_t m_ActiveStateCount = 0;
    bool m_UsesActiveTable = false;
};
