/*
 * Edits an animation asset and keeps what is derived from it in step. SetCurve routes a curve to
 * the rotation, position, scale or float array, and each edit that takes effect ends in
 * ClipChanged, which drops the cached range and tells the linked states. GetRange rebuilds the
 * range on the next request. It reads only first and last times, so keys and events must stay in
 * ascending time; keys read from a file are repaired for that reason.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/AnimationCurveComponents.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

FENRA_IMPLEMENT_CLASS(AnimationClip)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

namespace
{
    constexpr int32_t kTransformClassID = 4;
    /// What scripts pass for a managed type that derives from no engine component.
    constexpr int32_t kNotAComponent = -1;

    // A text shorter than the prefix compares unequal, so no length check is needed first.
    bool StartsWith(const std::string& text, std::string_view prefix)
    {
        return text.compare(0, prefix.size(), prefix) == 0;
    }

    /// One transform channel as SetCurve sees it: its two attribute spellings, how many components it has and
    /// how its removal message names the curve (the rotation's words stand in another order).
    struct TransformChannel
    {
        std::string_view stored;
        std::string_view scripted;
        const char* removalCurve;
        const char* components;
    };
    // A letter's place in the last string is the index passed to MergeComponent: z in "xyzw" is 2.
    constexpr TransformChannel kRotation{"m_LocalRotation", "localRotation", "animation rotation curve", "xyzw"};
    constexpr TransformChannel kPosition{"m_LocalPosition", "localPosition", "position animation curve", "xyz"};
    constexpr TransformChannel kScale{"m_LocalScale", "localScale", "scale animation curve", "xyz"};

    // Only the start has to match, so m_LocalPosition.x (adding) and m_LocalPosition (removing)
    // both select the position channel. SetTransformCurve checks the rest.
    bool Names(const TransformChannel& channel, const std::string& attribute)
    {
        return StartsWith(attribute, channel.stored) || StartsWith(attribute, channel.scripted);
    }

    // Returns the first match or null. The pointer is valid only until the vector grows or erases.
    template <class Record> Record* FindByPath(std::vector<Record>& records, const std::string& path)
    {
        for (Record& record : records)
            if (record.path == path)
                return &record;
        return nullptr;
    }

    void MergeComponent(const AnimationCurve& curve, int component, AnimationCurveQuat& target)
    {
        SetQuaternionCurveComponent(curve, component, target);
    }
    void MergeComponent(const AnimationCurve& curve, int component, AnimationCurveVec3& target)
    {
        SetVector3CurveComponent(curve, component, target);
    }

    /// The transform channels' part of SetCurve, the same for rotation, position and scale curves.
    template <class Record>
    void SetTransformCurve(AnimationClip& clip, std::vector<Record>& records, const TransformChannel& channel,
                           const std::string& path, const std::string& attribute, const AnimationCurve* curve)
    {
        if (curve != nullptr)
        {
            // The record is made before the component is checked, so localRotation.q logs an error
            // yet leaves an empty record on a new path.
            Record* record = FindByPath(records, path);
            if (record == nullptr)
            {
                records.emplace_back();
                record = &records.back();
                record->path = path;
            }
            // Only the last character picks the component: m_LocalPosition.y gives offset 1 in
            // "xyz". strchr also matches the terminating zero, so that hit is rejected; its offset
            // would lie one past the last component.
            const char* found = attribute.empty() ? nullptr : std::strchr(channel.components, attribute.back());
            if (found != nullptr && *found != '\0')
                MergeComponent(*curve, static_cast<int>(found - channel.components), record->curve);
            else
                FENRA_ERROR_OBJECT("Can't assign curve because " + attribute + " is not a valid Transform property.",
                                   clip.GetInstanceID());
            clip.ClipChanged();
            return;
        }
        // The components share one curve and go together. This check precedes the search, so
        // m_LocalScale.z is reported even when the path has no scale curve.
        if (attribute != channel.stored && attribute != channel.scripted)
        {
            FENRA_ERROR_OBJECT(std::string("Can't remove individual ") + channel.removalCurve + " " + attribute +
                                   " you must remove the entire animation curve with " + std::string(channel.stored) +
                                   ".",
                               clip.GetInstanceID());
            return;
        }
        const auto found =
            std::find_if(records.begin(), records.end(), [&](const Record& record) { return record.path == path; });
        if (found == records.end())
            return;
        records.erase(found);
        clip.ClipChanged();
    }

    // An empty curve has no key 0 to read and must leave the range alone.
    template <class Curve> void WidenRange(std::pair<float, float>& range, const Curve& curve)
    {
        if (curve.GetKeyCount() == 0)
            return;
        range.first = std::min(range.first, curve.GetKey(0).time);
        range.second = std::max(range.second, curve.GetKey(curve.GetKeyCount() - 1).time);
    }

    /// Keys in time order, NaN times dropped; true when the keys were already so. Keys standing over a resource
    /// image are copied, never sorted in place.
    template <class Curve> bool RepairKeys(Curve& curve)
    {
        using Key = typename Curve::KeyframeType;
        const typename Curve::KeyArray& keys = curve.GetKeys();
        bool sound = true;
        // NaN needs its own test because comparing with it is always false, which would pass as
        // ordered. Equal neighbouring times are accepted.
        for (uint32_t i = 0; i < keys.size() && sound; ++i)
            sound = !std::isnan(keys[i].time) && (i == 0 || !(keys[i].time < keys[i - 1].time));
        if (sound)
            return true;
        // NaN times go before the sort, since they break the strict ordering std::stable_sort
        // requires. Times 2, NaN, 0, 1 become 0, 1, 2; keys with equal times keep their relative
        // order.
        std::vector<Key> kept;
        kept.reserve(keys.size());
        for (const Key& key : keys)
            if (!std::isnan(key.time))
                kept.push_back(key);
        std::stable_sort(kept.begin(), kept.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
        typename Curve::KeyArray owned;
        owned.assign(kept.data(), kept.data() + kept.size());
        curve.GetKeys() = std::move(owned);
        curve.InvalidateCache();
        return false;
    }
} // namespace

// The states are told while the list still exists, so that none keeps a pointer to a destroyed
// clip.
AnimationClip::~AnimationClip()
{
    AnimationState::OnClipDestroyed(m_States);
    m_States.clear();
}

void AnimationClip::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    ClipChanged();
}

// The reversed infinite range makes GetRange recompute. It is set before the states are told, so a
// state that asks for the range during the call gets the new one. Edits through the non-const
// getters bypass this method, so their caller must call it afterwards.
void AnimationClip::ClipChanged()
{
    m_CachedRange = {kInfinity, -kInfinity};
    AnimationState::OnClipChanged(*this, m_States);
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange.first != kInfinity || m_CachedRange.second != -kInfinity)
        return m_CachedRange;
    // Starting reversed, the first time found replaces both ends. A curve from 0 to 2 and an event
    // at 2.5 give (0, 2.5).
    std::pair<float, float> range{kInfinity, -kInfinity};
    for (const QuaternionCurve& record : m_RotationCurves)
        WidenRange(range, record.curve);
    for (const Vector3Curve& record : m_PositionCurves)
        WidenRange(range, record.curve);
    for (const Vector3Curve& record : m_ScaleCurves)
        WidenRange(range, record.curve);
    for (const FloatCurve& record : m_FloatCurves)
        WidenRange(range, record.curve);
    if (!m_Events.empty())
    {
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    // The fallback is cached too, and it overwrites the marker, so an empty clip is not searched
    // again on each call.
    if (range.first == kInfinity && range.second == -kInfinity)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

void AnimationClip::SetCurve(const std::string& path, int32_t classID, int32_t scriptInstanceID,
                             const std::string& attribute, const AnimationCurve* curve)
{
    if (classID == kNotAComponent)
    {
        FENRA_ERROR_OBJECT("Can't assign curve because the type does not inherit from Component.", GetInstanceID());
        return;
    }
    // A transform attribute outside the three channels leaves this block and is stored as a float
    // curve.
    if (classID == kTransformClassID)
    {
        if (Names(kRotation, attribute))
            return SetTransformCurve(*this, m_RotationCurves, kRotation, path, attribute, curve);
        if (Names(kPosition, attribute))
            return SetTransformCurve(*this, m_PositionCurves, kPosition, path, attribute, curve);
        if (Names(kScale, attribute))
            return SetTransformCurve(*this, m_ScaleCurves, kScale, path, attribute, curve);
    }

    // These four values together identify a float curve, so the same field on two script classes
    // makes two records.
    const auto found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(),
                                    [&](const FloatCurve& record)
                                    {
                                        return record.classID == classID && record.path == path &&
                                               record.attribute == attribute &&
                                               record.script.GetInstanceID() == scriptInstanceID;
                                    });
    if (curve != nullptr)
    {
        FloatCurve* record = found != m_FloatCurves.end() ? &*found : nullptr;
        if (record == nullptr)
        {
            // Growing the vector can invalidate `found`, so the new record is reached through
            // back() and the iterator is not used again.
            m_FloatCurves.emplace_back();
            record = &m_FloatCurves.back();
            record->path = path;
            record->attribute = attribute;
            record->classID = classID;
            record->script = ScriptReference(scriptInstanceID);
        }
        record->curve = *curve;
        record->curve.InvalidateCache();
        ClipChanged();
        return;
    }
    // Removing a curve that does not exist is silent and does not disturb the states.
    if (found != m_FloatCurves.end())
    {
        m_FloatCurves.erase(found);
        ClipChanged();
    }
}

// Events stay, so a clip that has them keeps their range; otherwise GetRange falls back to (0, 1).
void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    ClipChanged();
}

void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& record : m_RotationCurves)
        ::EnsureQuaternionContinuity(record.curve);
    ClipChanged();
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // A new event at 1 goes after those below 1 and before those already at 1. With no such event
    // the search returns end, and the copy is appended.
    const auto at = std::find_if(m_Events.begin(), m_Events.end(),
                                 [&](const AnimationEvent& existing) { return !(existing.time < event.time); });
    AnimationEvent copy = event;
    copy.stateSender = nullptr;
    m_Events.insert(at, copy);
    ClipChanged();
}

void AnimationClip::ClipAnimation(int firstFrame, int lastFrame, bool addLoopFrame)
{
    // Frames 15 and 5 become start 5 and end 15, so loopFrame is 11. At 10 frames a second the
    // loop key lands at 1.1 seconds.
    const int start = std::min(firstFrame, lastFrame);
    const int end = std::max(firstFrame, lastFrame);
    // The frame after the last one: the loop key lands one frame past the cut's end.
    const int loopFrame = end - start + 1;
    const float rate = m_SampleRate;

    const auto clamp = [](auto& curve)
    {
        curve.SetPreInfinityInternal(CurveWrapMode::Clamp);
        curve.SetPostInfinityInternal(CurveWrapMode::Clamp);
    };
    // The index advances only when the record stays. Erasing moves the next record into slot i,
    // and `curve` must not be used after that.
    for (size_t i = 0; i < m_RotationCurves.size();)
    {
        AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        if (!ClipQuaternionCurve(curve, start, end, rate))
        {
            m_RotationCurves.erase(m_RotationCurves.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        clamp(curve);
        if (addLoopFrame)
        {
            // A quaternion and its negative are the same rotation, so the step from the last key
            // to the loop key may need a sign change. That can be settled only once the loop key
            // exists.
            AddQuaternionLoopingKey(curve, loopFrame, rate);
            EnsureLoopContinuity(curve);
        }
        ++i;
    }
    for (Vector3Curves* records : {&m_PositionCurves, &m_ScaleCurves})
    {
        for (size_t i = 0; i < records->size();)
        {
            AnimationCurveVec3& curve = (*records)[i].curve;
            if (!ClipVector3Curve(curve, start, end, rate))
            {
                records->erase(records->begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            clamp(curve);
            if (addLoopFrame)
                AddVector3LoopingKey(curve, loopFrame, rate);
            ++i;
        }
    }
    for (size_t i = 0; i < m_FloatCurves.size();)
    {
        AnimationCurve& curve = m_FloatCurves[i].curve;
        if (!ClipAnimationCurve(curve, start, end, rate))
        {
            m_FloatCurves.erase(m_FloatCurves.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        clamp(curve);
        if (addLoopFrame)
            AddLoopingKey(curve, loopFrame, rate);
        ++i;
    }
    // The states are told once, after the last array is cut, so they never see a half-cut clip.
    ClipChanged();
}

// A second link of the same state is ignored, so it is listed and told only once. The clip holds a
// plain pointer and does not own the state.
void AnimationClip::LinkState(AnimationState* state)
{
    if (std::find(m_States.begin(), m_States.end(), state) == m_States.end())
        m_States.push_back(state);
}

void AnimationClip::UnlinkState(AnimationState* state)
{
    m_States.erase(std::remove(m_States.begin(), m_States.end(), state), m_States.end());
}

void AnimationClip::RepairCurvesAfterRead()
{
    // &= evaluates its right side even when `sound` is already false, so a bad curve does not stop
    // the later ones from being repaired. The cached range is left to Transfer, which calls
    // ClipChanged next.
    bool sound = true;
    for (QuaternionCurve& record : m_RotationCurves)
        sound &= RepairKeys(record.curve);
    for (Vector3Curve& record : m_PositionCurves)
        sound &= RepairKeys(record.curve);
    for (Vector3Curve& record : m_ScaleCurves)
        sound &= RepairKeys(record.curve);
    for (FloatCurve& record : m_FloatCurves)
        sound &= RepairKeys(record.curve);
    if (!sound)
        FENRA_ERROR_OBJECT(FormatString("Animation Clip '%s' has keys out of time order or with NaN times; they were "
                                        "sorted and the keys without a time dropped.",
                                        m_Name.c_str()),
                           GetInstanceID());
}

std::vector<CompressedAnimationCurve> AnimationClip::CompressRotationCurves() const
{
    // Entry i packs rotation curve i, so a write and read keep the order.
    std::vector<CompressedAnimationCurve> compressed(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        // The first key is the earliest, so it alone is tested, with a small tolerance for times a
        // rounding error below 0. The curve is packed either way.
        if (!warned && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            FENRA_LOG(
                FormatString("Animation Clip %s contains negative time keys. This may cause your animation to look "
                             "wrong, as negative time keys are not supported in compressed animation clips!",
                             m_Name.c_str()));
            warned = true;
        }
        compressed[i].CompressRotationCurve(m_RotationCurves[i]);
    }
    return compressed;
}
