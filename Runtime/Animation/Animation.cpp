/*
 * Plays named animation states on a component and feeds their blended result to sampling. States
 * are built from the clip list on the first lookup, and m_States owns them, while the queue holds
 * bare pointers into it. Play and fade requests set weights and enabled flags; UpdateAnimation
 * then brings layers into step, advances the enabled states, starts queued fades and samples.
 * Because state updates can run handlers that delete states or the component itself, that walk
 * works on a copy and watches for deletion. Registration with the manager depends on activity, on
 * having states and on visibility, so changes to these go through AddToManager.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationCulling.h"
#include "Runtime/Animation/AnimationNetworkState.h"

#include "Runtime/Animation/AnimationLayerWeights.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Animation, &InstallAnimationNetworkState, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Animation)

namespace
{
    constexpr const char* kSourceFile = "Runtime/Animation/Animation";
    // Wrap modes 0 and this one are those for which ProcessQueue expects a state to end; the
    // others count as having endless time left.
    constexpr int32_t kOnce = 1;

    double CurrentTime()
    {
        const TimeManager* time = GetTimeManagerPtr();
        // Without a time manager the clock reads zero, so states can still be created.
        return time != nullptr ? time->GetCurTime() : 0.0;
    }

    bool PlaysOnAllLayers(int32_t playMode)
    {
        // Only the one bit is tested, so other bits in the play mode do not affect the layer
        // choice.
        return (playMode & Animation::kStopAll) != 0;
    }

    /// The weight a stopped state shows its last pose with: just above the sampling threshold.
    constexpr float kLastPoseWeight = 0.0001001f;
} // namespace

Animation::Animation(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_ManagerNode(this)
{
}

Animation::~Animation()
{
    // An UpdateAnimation call may be on the stack below this destructor. The flag lives in that
    // call's frame and tells it to return without touching members again.
    if (m_DeletionWatch != nullptr)
        *m_DeletionWatch = true;
    // Culling and manager registrations refer to this component, so they are dropped before the
    // states they would lead to are deleted.
    ReleaseCulling();
    m_ManagerNode.RemoveFromList();
    // Queue entries do not own their states; the clones they point to are also in m_States and are
    // deleted once, by the loop below.
    m_Queue.clear();
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    m_Bindings.Clear();
}

// [SECTION] Loading and activation

void Animation::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Releasing first keeps a repeated load from adding a second registration on top of the one
    // made for the earlier culling type.
    ReleaseCulling();
    SetUpCulling();
    const int32_t loadBits = static_cast<int32_t>(mode);
    // Automatic play needs the setting, one of the accepted load bits and an active object. It
    // uses kStopAll, so states on other layers are stopped too.
    if (m_PlayAutomatically && (loadBits & (1 | 4 | 8)) != 0 && IsActive())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    if (mode != DeactivateMode::KeepCoroutines)
    {
        // Stop runs before the bindings go, so no state is left playing against cleared bindings.
        // With KeepCoroutines both the playback and the bindings survive.
        Stop();
        ClearBindings();
    }
}

// [SECTION] States

int32_t Animation::StateWrapMode(const AnimationClip* clip) const
{
    // A clip's own nonzero wrap mode wins. A mode of 0, or a missing clip, falls back to the
    // component's setting.
    return clip != nullptr && clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode;
}

// Adds a state without checking for an equal name; lookups return the first match, so callers that
// replace a state delete the old one first. The list takes ownership of the returned pointer.
AnimationState* Animation::AppendState(const std::string& name, AnimationClip* clip)
{
    auto* state = new AnimationState();
    state->Init(name, clip, CurrentTime(), StateWrapMode(clip), false);
    m_States.push_back(state);
    return state;
}

void Animation::BuildAnimationStates()
{
    // Existing states are never rebuilt here, which makes the call cheap enough for every lookup.
    // If all the clip entries are null the list stays empty and the next lookup tries again.
    if (!m_States.empty() || m_Animations.empty())
        return;
    for (const PPtr<AnimationClip>& entry : m_Animations)
        if (AnimationClip* clip = entry)
            AppendState(clip->GetName(), clip);
    // SetUpCulling skips renderer culling while there are no states, so it is caught up on here,
    // once they exist.
    if (m_CullingType == kCullBasedOnRenderers)
        CollectCullingRenderers();
    m_ChangeFlags |= AnimationState::kRebindCurves;
    // A component without states is refused by the manager registration, so it has to be tried
    // again now.
    AddToManager();
}

// Finds the first state with the name, building the states if needed. A mere lookup can therefore
// register the component for updates. Clones are found under their own longer name, not under that
// of their source.
AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::FindStateWithClip(const AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

// Compares addresses only and never reads the state, so it can be asked about a pointer whose
// state may already be deleted.
bool Animation::IsInList(const AnimationState* state) const
{
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

// Removes every reference the component holds before freeing the state. It shrinks m_States, so a
// caller looping over that list must leave the loop afterwards or walk a separate copy, as AddClip
// and RemoveClip do.
void Animation::DeleteState(AnimationState* state)
{
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [state](const QueuedState& entry) { return entry.state == state; }),
                  m_Queue.end());
    m_States.erase(std::remove(m_States.begin(), m_States.end(), state), m_States.end());
    for (int32_t i = 0; i < m_ActiveStateCount; ++i)
        if (m_ActiveStates[i] == state)
            m_ActiveStateCount = 0;
    delete state;
    m_ChangeFlags |= AnimationState::kRebuildActiveStates;
}

void Animation::LogNotFound(const std::string& name, int line) const
{
    FENRA_LOG_AT(LogMode::Error, kSourceFile, line,
                 "The animation state " + name +
                     " could not be played because it couldn't be found!\nPlease attach an animation clip with the "
                     "name '" +
                     name + "' or call this function only for existing animations.",
                 GetInstanceID());
}

void Animation::LogNotAttached(const AnimationState& state, int line) const
{
    FENRA_LOG_AT(LogMode::Error, kSourceFile, line,
                 "The animation state " + state.GetName() +
                     " could not be played because it is not attached to the animation component!\nYou have to "
                     "provide an animation state that is attached to the same animation component.",
                 GetInstanceID());
}

// [SECTION] Playback

bool Animation::Play(const std::string& name, int32_t playMode)
{
    if (GetState(name) == nullptr)
    {
        // The call below logs that nothing has the name; the caller learns it from the result.
        if (playMode == kPlayQueuedMode)
            CrossFadeQueued(name, 0.0f, 0, 0);
        else
            CrossFade(name, 0.0f, playMode);
        return false;
    }
    if (playMode == kPlayQueuedMode)
        CrossFadeQueued(name, 0.0f, 0, 0);
    else
        CrossFade(name, 0.0f, playMode);
    return true;
}

bool Animation::PlayDefaultAnimation(int32_t playMode)
{
    AnimationClip* clip = m_Animation;
    // Having no default clip is a normal setup and fails silently, whereas a default clip missing
    // from the list is logged.
    if (clip == nullptr)
        return false;
    AnimationState* state = FindStateWithClip(clip);
    if (state == nullptr)
    {
        FENRA_LOG_AT(LogMode::Log, kSourceFile, 405, "Default clip could not be found in attached animations list.",
                     GetInstanceID());
        return false;
    }
    if (playMode == kPlayQueuedMode)
        QueueCrossFade(*state, 0.0f, 0, 0);
    else
        CrossFadeState(*state, 0.0f, playMode, true);
    return true;
}

// Brings the target to full weight and takes the others on its layer, or on all layers with
// kStopAll, down to zero. Fades of 0.001 or less switch at once. With a length of 0.3 on layer 0,
// a state on layer 1 keeps its weight unless kStopAll is set.
void Animation::CrossFadeState(AnimationState& target, float fadeLength, int32_t playMode, bool stopQueued)
{
    const bool allLayers = PlaysOnAllLayers(playMode);
    const int32_t layer = target.GetLayer();
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if (state == &target)
        {
            found = true;
            state->SetEnabled(true);
            if (fadeLength > 0.001f)
                state->Fade(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f, false);
            state->SetFadeOutLength(fadeLength);
        }
        else if (allLayers || state->GetLayer() == layer)
        {
            if (fadeLength > 0.001f)
                state->Fade(0.0f, fadeLength, true);
            else
            {
                state->Stop();
                state->SetWeight(0.0f);
            }
        }
    }
    // A new request cancels what was waiting on the affected layers. ProcessQueue passes false,
    // because starting one entry must not throw away those queued behind it.
    if (stopQueued)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (allLayers || queued->GetLayer() == layer)
            {
                m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
                queued->Stop();
                // The clone is only marked here and deleted later by the walk in UpdateAnimation,
                // so m_States does not change while a caller may be using it.
                queued->SetFlag(AnimationState::kDestroyNow, true);
                queued->SetFlag(AnimationState::kDestroyWhenStopped, true);
            }
            else
                ++i;
        }
    }
    if (!found)
        LogNotAttached(target, 521);
}

// Changes the weight of this state alone and leaves the others as they are, unlike CrossFadeState.
// A state belonging to another component is logged and not touched.
void Animation::BlendState(AnimationState& state, float targetWeight, float fadeLength)
{
    if (!IsInList(&state))
    {
        LogNotAttached(state, 459);
        return;
    }
    state.SetEnabled(true);
    state.Fade(targetWeight, fadeLength, false);
    state.SetFadeOutLength(fadeLength);
}

void Animation::CrossFade(const std::string& name, float fadeLength, int32_t playMode)
{
    if (AnimationState* state = GetState(name))
        CrossFadeState(*state, fadeLength, playMode, true);
    else
        LogNotFound(name, 426);
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    if (AnimationState* state = GetState(name))
        BlendState(*state, targetWeight, fadeLength);
    else
        LogNotFound(name, 418);
}

AnimationState* Animation::CrossFadeQueued(const std::string& name, float fadeLength, int32_t queueMode,
                                           int32_t playMode)
{
    if (AnimationState* state = GetState(name))
        return QueueCrossFade(*state, fadeLength, queueMode, playMode);
    LogNotFound(name, 435);
    return nullptr;
}

// Makes a second, separately timed state from the same clip, so an animation can be queued behind
// itself. Cloning "Walk" gives "Walk - Queued Clone" with "Walk" as parent name, by which
// StopByName and IsPlaying recognise it. Returns null for a state not in the list.
AnimationState* Animation::CloneState(AnimationState& state)
{
    if (!IsInList(&state))
        return nullptr;
    auto* clone = new AnimationState();
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), CurrentTime(), state.GetWrapMode(), true);
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    clone->CopyCurvesFrom(state);
    // The curves were copied from the source, so the changes noted during setup are dropped and
    // only a rebuild of the active states is requested.
    clone->ClearChangeFlags();
    m_States.push_back(clone);
    m_ChangeFlags |= AnimationState::kRebuildActiveStates;
    return clone;
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int32_t queueMode, int32_t playMode)
{
    AnimationState* clone = CloneState(state);
    if (clone == nullptr)
    {
        LogNotAttached(state, 529);
        return nullptr;
    }
    // The clone serves a single playback, so it is marked to go away once it stops.
    clone->SetFlag(AnimationState::kDestroyWhenStopped, true);
    // A nonzero queue mode starts the clone now and cancels waiting entries on the affected
    // layers; zero leaves it in the queue for ProcessQueue.
    if (queueMode != 0)
        CrossFadeState(*clone, fadeLength, playMode, true);
    else
        m_Queue.push_back({playMode, fadeLength, clone});
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

void Animation::StopByName(const std::string& name)
{
    for (AnimationState* state : m_States)
    {
        // Originals match by their own name and clones by their parent's, so stopping "Walk" also
        // stops clones made from it.
        if ((!state->IsClone() && state->GetName() == name) || (state->IsClone() && state->GetParentName() == name))
            state->Stop();
    }
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [&name](const QueuedState& entry) { return entry.state->GetParentName() == name; }),
                  m_Queue.end());
}

void Animation::Rewind()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0);
}

void Animation::RewindByName(const std::string& name)
{
    // GetState would build the states, and possibly register the component, merely to set a time,
    // so a component without states is left alone.
    if (m_States.empty())
        return;
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0);
}

// Playing means enabled, whatever the weight. When the named state is idle, an enabled clone of it
// still counts.
bool Animation::IsPlaying(const std::string& name)
{
    if (AnimationState* state = GetState(name); state != nullptr && state->GetEnabled())
        return true;
    for (const AnimationState* state : m_States)
        if (state->IsClone() && state->GetEnabled() && state->GetParentName() == name)
            return true;
    return false;
}

bool Animation::IsPlayingAny()
{
    for (const AnimationState* state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

// Overrides the mode of existing states even where their clip has its own. States created later go
// through StateWrapMode, where a clip's nonzero mode wins again.
void Animation::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

// [SECTION] Clips

void Animation::AddClip(AnimationClip& clip, const std::string& newName, int32_t firstFrame, int32_t lastFrame,
                        bool addLoopFrame)
{
    const bool wholeClip = firstFrame == kWholeClipFirst && lastFrame == kWholeClipLast;
    AnimationClip* used = &clip;
    if (addLoopFrame || !wholeClip || newName != clip.GetName())
    {
        auto* copy = static_cast<AnimationClip*>(Object::CreateByClassID(AnimationClip::kClassID));
        copy->Reset();
        CopySerialized(clip, *copy);
        // The name is set after the copy so that nothing copied from the source can overwrite it.
        copy->SetName(newName.c_str());
        if (!wholeClip || addLoopFrame)
            copy->ClipAnimation(firstFrame, lastFrame, addLoopFrame);
        copy->AfterLoad(AfterLoadMode::CreatedOrCopied);
        used = copy;
    }

    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        const AnimationClip* listed = entry;
        if (listed != nullptr && newName == listed->GetName())
        {
            entry = used;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(used));

    // If no states exist yet, the later build picks up the new entry. Otherwise the state list is
    // kept in line by hand, since BuildAnimationStates does nothing once it is filled.
    if (!m_States.empty())
    {
        m_ChangeFlags |= AnimationState::kRebindCurves;
        for (AnimationState* state : m_States)
        {
            if (state->GetName() == newName)
            {
                DeleteState(state);
                // DeleteState has changed the list being walked, so the loop must end here.
                break;
            }
        }
        AppendState(newName, used);
    }
    if (m_CullingType == kCullBasedOnClipBounds)
        RecomputeClipBounds();
    AddToManager();
}

void Animation::RemoveClip(const AnimationClip& clip)
{
    bool removed = false;
    // Going from the back means an erase shifts only entries already visited, so duplicates of the
    // clip are all removed.
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        if (static_cast<const AnimationClip*>(m_Animations[i]) == &clip)
        {
            m_Animations.erase(m_Animations.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    if (!removed)
        return;
    // The states are gathered first because DeleteState erases from m_States. Matching by clip
    // also catches queued clones, which share their source's clip.
    std::vector<AnimationState*> doomed;
    for (AnimationState* state : m_States)
        if (state->GetClip() == &clip)
            doomed.push_back(state);
    for (AnimationState* state : doomed)
        DeleteState(state);
    if (m_CullingType == kCullBasedOnClipBounds)
        RecomputeClipBounds();
    m_ChangeFlags |= AnimationState::kRebindCurves;
}

// Works like RemoveClip but compares names, so different clips listed under the same name all go.
// Null entries are skipped and stay in the list.
void Animation::RemoveClipByName(const std::string& name)
{
    bool removed = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        const AnimationClip* listed = m_Animations[i];
        if (listed != nullptr && name == listed->GetName())
        {
            m_Animations.erase(m_Animations.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    if (!removed)
        return;
    std::vector<AnimationState*> doomed;
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            doomed.push_back(state);
    for (AnimationState* state : doomed)
        DeleteState(state);
    if (m_CullingType == kCullBasedOnClipBounds)
        RecomputeClipBounds();
    m_ChangeFlags |= AnimationState::kRebindCurves;
}

// [SECTION] Updating

void Animation::SyncLayers()
{
    for (const int32_t layer : m_SyncedLayers)
    {
        // States without length cannot be put in step with the others and are left out.
        float weightSum = 0.0f;
        float speedSum = 0.0f;
        float timeSum = 0.0f;
        for (const AnimationState* state : m_States)
        {
            const float length = state->GetClipLength();
            if (state->GetLayer() != layer || !state->GetEnabled() || !(length > 0.0f))
                continue;
            const float weight = std::max(state->GetWeight(), 0.0f);
            weightSum += weight;
            speedSum += weight * (state->GetSpeed() / length);
            timeSum += weight * static_cast<float>(state->GetTime() / length);
        }
        // Avoids dividing by a sum near zero; written as a negation, it also skips the layer when
        // the sum is not a number.
        if (!(weightSum > 0.0001f))
            continue;
        for (AnimationState* state : m_States)
        {
            const float length = state->GetClipLength();
            if (state->GetLayer() != layer || !state->GetEnabled() || !(length > 0.0f))
                continue;
            state->SetSyncedSpeed(speedSum / weightSum * length);
            state->SetTime(static_cast<double>(timeSum / weightSum * length));
        }
    }
}

// Starts queued fades early enough to overlap what is ending. With a 2 second clip at time 1.8,
// 0.2 seconds are left, so an entry with a fade of 0.3 starts and one with 0.1 waits. Returns
// whether anything started, so the caller samples in the same update.
bool Animation::ProcessQueue()
{
    bool started = false;
    bool computed = false;
    float remaining = 0.0f;
    for (size_t i = 0; i < m_Queue.size();)
    {
        // Copied by value, because the entry is erased before its fields are used for the fade.
        const QueuedState entry = m_Queue[i];
        if (!computed)
        {
            remaining = 0.0f;
            const bool allLayers = PlaysOnAllLayers(entry.playMode);
            for (const AnimationState* state : m_States)
            {
                if (!state->GetEnabled() || (!allLayers && state->GetLayer() != entry.state->GetLayer()))
                    continue;
                const int32_t wrap = state->GetWrapMode();
                // A state in any other wrap mode never runs out, so an entry with a finite fade
                // keeps waiting behind it.
                const float left = wrap == 0 || wrap == kOnce
                                       ? state->GetClipLength() - static_cast<float>(state->GetTime())
                                       : std::numeric_limits<float>::infinity();
                remaining = std::max(remaining, left);
            }
            computed = true;
        }
        if (entry.fadeLength >= remaining)
        {
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
            CrossFadeState(*entry.state, entry.fadeLength, entry.playMode, false);
            started = true;
            // The fade has just enabled another state, so the remaining time must be worked out
            // again before the next entry is judged.
            computed = false;
        }
        else
            ++i;
    }
    return started;
}

void Animation::UpdateAnimation(double now)
{
    bool destroyed = false;
    // Updates can nest when a handler triggers another one. The outer call's watch is kept and put
    // back at the end, and if the component dies it is raised too, so each level returns.
    bool* outerWatch = m_DeletionWatch;
    m_DeletionWatch = &destroyed;
    SyncLayers();

    bool needsSample = false;
    std::vector<AnimationState*> stopped;
    // A handler may delete states or the component: the walk goes over a copy and skips what is gone. A
    // component destroyed mid-walk is left at once, before its kept copy is read again.
    std::vector<AnimationState*> nestedWalk;
    const bool outerWalking = m_Walking;
    // The outermost walk reuses a member buffer. A nested one needs its own, since refilling
    // m_Walk would change the list the outer loop is still going through.
    std::vector<AnimationState*>& walk = outerWalking ? nestedWalk : m_Walk;
    walk.assign(m_States.begin(), m_States.end());
    m_Walking = true;
    for (AnimationState* state : walk)
    {
        // Must come before any access, since an earlier handler may have freed this state.
        if (!IsInList(state))
            continue;
        if (state->GetEnabled())
        {
            bool stateDeleted = false;
            state->SetDeletionWatch(&stateDeleted);
            const bool stoppedNow = state->Update(now, this);
            if (destroyed)
            {
                if (outerWatch != nullptr)
                    *outerWatch = true;
                return;
            }
            if (stateDeleted)
                continue;
            // The watch points to a local of this iteration, so it is detached while that variable
            // still exists. A deleted state has nothing left to detach.
            state->SetDeletionWatch(nullptr);
            if (stoppedNow && (state->GetFlags() & AnimationState::kDestroyNow) == 0)
                stopped.push_back(state);
        }
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 0.0001f)
            needsSample = true;
        // Changes are collected from disabled states as well, so they reach the component before
        // the next sampling.
        m_ChangeFlags |= state->GetChangeFlags();
        state->ClearChangeFlags();
        if ((state->GetFlags() & AnimationState::kDestroyNow) != 0)
        {
            // Taken out first, so that the pass over stopped states never meets a freed pointer.
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            DeleteState(state);
            m_ActiveStateCount = 0;
        }
    }
    m_DeletionWatch = outerWatch;
    m_Walking = outerWalking;

    if (ProcessQueue())
        needsSample = true;
    // A handler further on may have deleted a state that stopped earlier in the walk.
    stopped.erase(std::remove_if(stopped.begin(), stopped.end(),
                                 [this](const AnimationState* state) { return !IsInList(state); }),
                  stopped.end());

    if (!stopped.empty())
    {
        // The states that stopped in this update show their last pose once more.
        for (AnimationState* state : stopped)
        {
            // The saved pose is swapped in for sampling and swapped back afterwards. The tiny
            // weight just passes the 0.0001 threshold, so the pose shows where nothing stronger
            // plays and hardly disturbs a blend.
            state->SwapSavedPose();
            state->SetWeight(kLastPoseWeight);
            state->SetFlag(AnimationState::kEnabled, true);
        }
        Sample();
        for (AnimationState* state : stopped)
        {
            state->SetFlag(AnimationState::kEnabled, false);
            state->SwapSavedPose();
        }
    }
    else if (needsSample)
        Sample();
}

// Samples the present times and weights without advancing them, but first collects pending changes
// as UpdateAnimation does.
void Animation::SampleNow()
{
    bool any = false;
    for (AnimationState* state : m_States)
    {
        m_ChangeFlags |= state->GetChangeFlags();
        state->ClearChangeFlags();
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 0.0001f)
            any = true;
    }
    if (any)
        Sample();
}

// [SECTION] Manager registration and culling

void Animation::AddToManager()
{
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerPtr();
    if (manager == nullptr || !GetEnabled() || !IsActive() || m_States.empty())
        return;
    // A hidden component gets no updates unless it is set to always animate; SetVisible lists it
    // again.
    if (!m_Visible && m_CullingType != kCullAlwaysAnimate)
        return;
    if (m_AnimatePhysics)
        manager->AddFixedAnimation(m_ManagerNode);
    else
        manager->AddAnimation(m_ManagerNode);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    // Moves a listed component to the other update list; an unlisted one picks up the setting when
    // it is next added.
    if (m_ManagerNode.IsInList())
        AddToManager();
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool wasListed = m_ManagerNode.IsInList();
    AddToManager();
    // Coming back into view, the component is updated at once instead of showing its old pose
    // until the manager's next pass.
    if (!wasListed && m_ManagerNode.IsInList())
        UpdateAnimation(CurrentTime());
}

void Animation::UpdateVisibleFromRenderers()
{
    SetVisible(AnyCullingRendererVisible(*this));
}

// Claims the renderers whose visibility drives this component. If the claim fails, culling is
// turned off for good by changing the type, partial claims are given back and the component is
// registered as always animating.
void Animation::CollectCullingRenderers()
{
    ReleaseCullingRenderers(*this);
    if (ClaimCullingRenderers(*this))
    {
        UpdateVisibleFromRenderers();
        return;
    }
    m_CullingType = kCullAlwaysAnimate;
    ReleaseCullingRenderers(*this);
    Fenra::GameObject* gameObject = GetGameObject();
    FENRA_LOG_AT(LogMode::Log, kSourceFile, 1758,
                 std::string("Multiple visibility culling animations in the same hierarchy, animation culling for "
                             "animation component in ") +
                     (gameObject != nullptr ? gameObject->GetName() : "") + " will be turned off.",
                 GetInstanceID());
    AddToManager();
}

void Animation::ReleaseCulling()
{
    ReleaseCullingRenderers(*this);
    RemoveFromBoundsCulling(*this);
}

void Animation::SetUpCulling()
{
    if (m_CullingType == kCullBasedOnClipBounds || m_CullingType == kCullBasedOnUserBounds)
    {
        if (m_CullingType == kCullBasedOnClipBounds)
            RecomputeClipBounds();
        // The clip bounds are computed before registration so that culling does not start from an
        // outdated box.
        AddToBoundsCulling(*this);
    }
    else if (m_CullingType == kCullBasedOnRenderers && !m_States.empty())
        CollectCullingRenderers();
}

void Animation::SetCullingType(int32_t type)
{
    if (type == m_CullingType)
        return;
    // Released while the old type is still set, then set up under the new one. The final
    // AddToManager is needed because a hidden component may be allowed to update under the new
    // type, or no longer be.
    ReleaseCulling();
    m_CullingType = type;
    SetUpCulling();
    AddToManager();
}

void Animation::RecomputeClipBounds()
{
    bool any = false;
    Vector3f lo;
    Vector3f hi;
    for (const PPtr<AnimationClip>& entry : m_Animations)
    {
        const AnimationClip* clip = entry;
        if (clip == nullptr)
            continue;
        const Vector3f clipLo = clip->GetBounds().GetMin();
        const Vector3f clipHi = clip->GetBounds().GetMax();
        if (!any)
        {
            lo = clipLo;
            hi = clipHi;
            any = true;
            continue;
        }
        lo = Vector3f(std::min(lo.x, clipLo.x), std::min(lo.y, clipLo.y), std::min(lo.z, clipLo.z));
        hi = Vector3f(std::max(hi.x, clipHi.x), std::max(hi.y, clipHi.y), std::max(hi.z, clipHi.z));
    }
    // The box is built from centre and half size. Clips spanning -1 to 2 and 0 to 4 on x join to
    // -1 to 4, giving centre 1.5 and half size 2.5. Without clips the box is a default one.
    m_ClipBounds = any ? AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f) : AABB();
}

AABB Animation::GetLocalBounds() const
{
    if (m_CullingType == kCullBasedOnClipBounds)
        return m_ClipBounds;
    if (m_CullingType == kCullBasedOnUserBounds)
        return m_UserAABB;
    return AABB();
}

void Animation::SetUserBounds(const AABB& bounds)
{
    m_UserAABB = bounds;
    // Setting bounds also switches the culling type. If that type is already active the call
    // returns early, and only the stored box changes.
    SetCullingType(kCullBasedOnUserBounds);
}
