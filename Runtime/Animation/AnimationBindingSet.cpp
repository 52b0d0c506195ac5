/*
 * Turns the clips of a component's states into one dense list of bound targets plus, for each
 * state, a curve array indexed the same way. Rebuild gathers the distinct keys, binds them below
 * the root and numbers those that resolve, then registers for the destruction of the bound objects
 * and hands out the curve arrays. A destroyed target runs Clear, which empties the lists and asks
 * for another Rebuild. BeginMaterialWrites has to run before each sample's writes so that
 * GetMaterialToWrite looks the materials up afresh.
 */
#include "Runtime/Animation/AnimationBindingSet.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationMaterialWrites.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"

#include <set>
#include <utility>

namespace
{
    constexpr int32_t kTransformClassID = 4;
    constexpr size_t kInitialBindings = 1024;

    CurveBindingKey MakeKey(const std::string& path, const char* attribute, int32_t classID, int32_t script,
                            uint32_t& cachedHash)
    {
        CurveBindingKey key;
        key.path = path;
        key.attribute = attribute;
        key.classID = classID;
        key.scriptInstanceID = script;
        // Zero stands for a hash not computed yet. The result goes back into the clip's record
        // through the reference, so later rebuilds skip the work; a record whose path, attribute
        // or class changes needs the zero back.
        if (cachedHash == 0)
            cachedHash = key.ComputeHash();
        key.hash = cachedHash;
        return key;
    }

    /// Every curve record of the clip as a binding key with the curve it holds, in a fixed order.
    template <class Visit> void ForEachCurve(const AnimationClip& clip, Visit&& visit)
    {
        // Rotations, positions, scales, then floats: binding indices follow this order, not the
        // order in which the curves were added to the clip.
        for (const QuaternionCurve& record : clip.GetRotationCurves())
            visit(MakeKey(record.path, "m_LocalRotation", kTransformClassID, 0, record.hash), &record.curve,
                  record.curve.GetKeyCount());
        for (const Vector3Curve& record : clip.GetPositionCurves())
            visit(MakeKey(record.path, "m_LocalPosition", kTransformClassID, 0, record.hash), &record.curve,
                  record.curve.GetKeyCount());
        for (const Vector3Curve& record : clip.GetScaleCurves())
            visit(MakeKey(record.path, "m_LocalScale", kTransformClassID, 0, record.hash), &record.curve,
                  record.curve.GetKeyCount());
        for (const FloatCurve& record : clip.GetFloatCurves())
        {
            // A float curve naming a transform channel (a damaged or hand-made file) would share that channel's
            // binding and be read as a vector or rotation curve.
            if (record.classID == kTransformClassID &&
                (record.attribute == "m_LocalRotation" || record.attribute == "m_LocalPosition" ||
                 record.attribute == "m_LocalScale"))
                continue;
            visit(MakeKey(record.path, record.attribute.c_str(), record.classID, record.script.GetInstanceID(),
                          record.hash),
                  &record.curve, record.curve.GetKeyCount());
        }
    }

    bool IsTransformChannel(uint32_t kind)
    {
        const uint32_t k = BindingKindOf(kind);
        return k == kBindLocalRotation || k == kBindLocalPosition || k == kBindLocalScale;
    }

    void CollectTopMost(Transform& transform, const std::set<Transform*>& marked, std::vector<Transform*>& out)
    {
        if (marked.count(&transform) != 0)
        {
            // Stopping here leaves marked descendants out of the list, since they lie below a
            // transform already in it.
            out.push_back(&transform);
            return;
        }
        for (CachedPPtr<Transform>& child : transform.GetChildrenInternal())
            if (Transform* found = child.Get())
                CollectTopMost(*found, marked, out);
    }
} // namespace

AnimationBindingSet::~AnimationBindingSet()
{
    // The notification manager holds this set's address as user data, which must not outlive the
    // set.
    StopWatching();
}

int32_t AnimationBindingSet::FindBinding(const CurveBindingKey& key) const
{
    const auto found = m_Table.find(key);
    return found != m_Table.end() ? found->second : -1;
}

void AnimationBindingSet::StopWatching()
{
    if (m_Watching)
    {
        if (NotificationManager* manager = GetNotificationManagerPtr())
            manager->RemoveNotification(kDestroyedComponentNotification, this);
    }
    m_Watching = false;
}

void AnimationBindingSet::OnBoundObjectDestroyed(Object*, void* userData)
{
    static_cast<AnimationBindingSet*>(userData)->Clear();
}

// The states are not touched: their curve arrays stay sized for the old bindings until the next
// Rebuild replaces them.
void AnimationBindingSet::Clear()
{
    StopWatching();
    m_Table.clear();
    m_BoundCurves.clear();
    m_TransformsToNotify.clear();
    m_Materials.clear();
    m_AnimatedTransformMask = 0;
    m_NeedsRebind = true;
}

int32_t AnimationBindingSet::AddMaterial(Renderer* renderer, int32_t slot)
{
    // Bindings for several properties or channels of one material find the same entry here, so
    // they share one lookup per sample.
    for (size_t i = 0; i < m_Materials.size(); ++i)
        if (m_Materials[i].renderer == renderer && m_Materials[i].slot == slot)
            return static_cast<int32_t>(i);
    m_Materials.push_back(BoundMaterial{renderer, slot, nullptr, false});
    return static_cast<int32_t>(m_Materials.size() - 1);
}

void AnimationBindingSet::BeginMaterialWrites()
{
    for (BoundMaterial& entry : m_Materials)
        entry.resolved = false;
}

Material* AnimationBindingSet::GetMaterialToWrite(int32_t entry)
{
    if (entry < 0 || static_cast<size_t>(entry) >= m_Materials.size())
        return nullptr;
    BoundMaterial& bound = m_Materials[static_cast<size_t>(entry)];
    // The flag, not the pointer, records the lookup, so a null result is kept too and not looked
    // up again until the next BeginMaterialWrites.
    if (!bound.resolved)
    {
        bound.material = GetBoundMaterial(*bound.renderer, bound.slot);
        bound.resolved = true;
    }
    return bound.material;
}

void AnimationBindingSet::Rebuild(Transform& root, const std::vector<AnimationState*>& states)
{
    // Every target any clip names, whatever its key count, in first-seen order.
    m_Table.clear();
    m_Table.resize(kInitialBindings);
    std::vector<CurveBindingKey> keys;
    for (const AnimationState* state : states)
    {
        if (state->GetClip() == nullptr)
            continue;
        ForEachCurve(*state->GetClip(),
                     [&](CurveBindingKey key, const void*, uint32_t)
                     {
                         // The table only weeds out duplicates in this pass; its numbers are
                         // replaced below. The insert copies the key, so it has to come before the
                         // move.
                         if (m_Table.insert({key, static_cast<int32_t>(keys.size())}).second)
                             keys.push_back(std::move(key));
                     });
    }

    // Old watches go before the bound list is replaced; otherwise objects that no longer bind
    // could still clear the set when destroyed.
    StopWatching();
    m_AnimatedTransformMask = 0;
    m_BoundCurves.clear();
    m_TransformsToNotify.clear();
    m_Materials.clear();

    // Targets that do not resolve drop out; the survivors are numbered densely in their old order.
    std::set<Transform*> marked;
    m_Table.clear();
    for (CurveBindingKey& key : keys)
    {
        BoundCurve bound;
        if (!BindCurve(key, root, bound))
            continue;
        if (IsTransformChannel(bound.kind))
        {
            marked.insert(static_cast<Transform*>(bound.targetObject));
            if (key.attribute == "m_LocalRotation")
                m_AnimatedTransformMask |= kAnimatesRotation;
            else if (key.attribute == "m_LocalPosition")
                m_AnimatedTransformMask |= kAnimatesPosition;
            else if (key.attribute == "m_LocalScale")
                m_AnimatedTransformMask |= kAnimatesScale;
        }
        else if (IsMaterialBinding(bound.kind))
            bound.materialEntry = AddMaterial(static_cast<Renderer*>(bound.targetObject), bound.materialSlot);
        // The number is the list's size before the push, so table and list have to grow together.
        // With five keys of which the second does not resolve, the others get 0, 1, 2 and 3.
        m_Table.insert({key, static_cast<int32_t>(m_BoundCurves.size())});
        m_BoundCurves.push_back(bound);
    }
    CollectTopMost(root, marked, m_TransformsToNotify);

    if (NotificationManager* manager = GetNotificationManagerPtr())
    {
        for (const BoundCurve& bound : m_BoundCurves)
            if (bound.targetObject != nullptr)
                manager->AddNotification(kDestroyedComponentNotification, &OnBoundObjectDestroyed, this,
                                         bound.targetObject);
        m_Watching = !m_BoundCurves.empty();
    }

    for (AnimationState* state : states)
    {
        // A state without a clip still gets an array of full length, all null, so every binding
        // index is valid for it.
        std::vector<const void*> curves(m_BoundCurves.size(), nullptr);
        if (state->GetClip() != nullptr)
        {
            ForEachCurve(*state->GetClip(),
                         [&](const CurveBindingKey& key, const void* curve, uint32_t keyCount)
                         {
                             // A curve of fewer than two keys names its target but never drives it.
                             if (keyCount < 2)
                                 return;
                             const int32_t index = FindBinding(key);
                             if (index < 0)
                                 return;
                             const BoundCurve& bound = m_BoundCurves[static_cast<size_t>(index)];
                             // Mixing limits transform channels only; component fields and
                             // materials stay driven. The binding itself remains for other states,
                             // and just this state's entry stays null.
                             if (IsTransformChannel(bound.kind) &&
                                 !state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                                 return;
                             // Should a clip hold two records of one key, the one visited later
                             // wins. The address points into the clip's own record, so it holds
                             // only while that record stays where it is.
                             curves[static_cast<size_t>(index)] = curve;
                         });
        }
        state->SetCurves(std::move(curves));
    }
    m_NeedsRebind = false;
}
