#pragma once
// AnimationClip: the animation asset. Curves that move a transform hierarchy (local rotations, positions and
// scales by transform path) and float or bool fields of its components, the frame rate it was authored at, the
// wrap mode its states start with, local bounds and the events in ascending time.
//
// Rotation curves may be stored compressed ("m_Compressed"): they are packed on write and unpacked on read, and
// in memory they are always plain curves. The states playing a clip are linked to it; every edit of the curves
// or events tells them (ClipChanged), and so does the clip's destruction, after which they play nothing.

#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AnimationState;

class AnimationClip : public NamedObject
{
    FENRA_OBJECT(AnimationClip, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    using QuaternionCurves = std::vector<QuaternionCurve>;
    using Vector3Curves = std::vector<Vector3Curve>;
    using FloatCurves = std::vector<FloatCurve>;
    using Events = std::vector<AnimationEvent>;

    AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    ~AnimationClip() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void AfterLoad(AfterLoadMode mode) override;

    /// The first and last time of any curve or event; (0, 1) for a clip with neither. Cached until the next
    /// change.
    std::pair<float, float> GetRange();
    /// The end of the range, as scripts see a clip's length.
    float GetLength() { return GetRange().second; }
    /// Forgets the cached range and tells the states playing the clip. Every edit calls it.
    void ClipChanged();

    /// Adds, replaces (curve given) or removes (curve null) the curve of one attribute. Transform rotation,
    /// position and scale attributes name one component ("m_LocalPosition.x") when adding, which is merged into
    /// the transform's vector or rotation curve; they are removed only as a whole ("m_LocalPosition").
    /// `scriptInstanceID` names the script class of a script component's field, else 0.
    void SetCurve(const std::string& path, int32_t classID, int32_t scriptInstanceID, const std::string& attribute,
                  const AnimationCurve* curve);
    /// Removes every curve.
    void ClearCurves();
    /// Keeps every rotation curve on one hemisphere (and smooths their slopes).
    void EnsureQuaternionContinuity();
    /// Inserts a copy before the first event not earlier than it.
    void AddEvent(const AnimationEvent& event);
    /// Cuts every curve to the frames between the two (in either order) at the clip's sample rate, moved to start
    /// at 0, clamping outside. With addLoopFrame, each curve gains a copy of its first key one frame after the
    /// last, for a seamless loop. Curves with no frames left are removed.
    void ClipAnimation(int firstFrame, int lastFrame, bool addLoopFrame);

    const QuaternionCurves& GetRotationCurves() const { return m_RotationCurves; }
    const Vector3Curves& GetPositionCurves() const { return m_PositionCurves; }
    const Vector3Curves& GetScaleCurves() const { return m_ScaleCurves; }
    const FloatCurves& GetFloatCurves() const { return m_FloatCurves; }
    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    const Events& GetEvents() const { return m_Events; }
    Events& GetEvents() { return m_Events; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    /// A WrapMode; 0 leaves the choice to the animation component.
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }

    /// The states playing this clip, in the order they were linked.
    const std::vector<AnimationState*>& GetStates() const { return m_States; }
    void LinkState(AnimationState* state);
    void UnlinkState(AnimationState* state);

private:
    /// Puts keys read from a file back in time order without NaN times, so that searching them stays inside
    /// the keys; one error names the clip.
    void RepairCurvesAfterRead();
    /// The rotation curves packed for writing; logs once when a curve starts before 0.
    std::vector<CompressedAnimationCurve> CompressRotationCurves() const;

    bool m_Compressed = false;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    float m_SampleRate = 60.0f;
    int32_t m_WrapMode = 0;
    AABB m_Bounds;
    Events m_Events;

    /// (+infinity, -infinity) when it must be worked out again.
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};
    std::vector<AnimationState*> m_States;
};

template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Compressed, "m_Compressed");
    transfer.Align();

    // Only one of the two rotation arrays holds curves in a file; both are always described.
    if constexpr (TransferFunction::IsReading())
    {
        QuaternionCurves plain;
        std::vector<CompressedAnimationCurve> compressed;
        transfer.Transfer(plain, "m_RotationCurves");
        transfer.Transfer(compressed, "m_CompressedRotationCurves");
        if (m_Compressed)
        {
            m_RotationCurves.assign(compressed.size(), QuaternionCurve());
            for (size_t i = 0; i < compressed.size(); ++i)
                compressed[i].DecompressRotationCurve(m_RotationCurves[i]);
        }
        else
            m_RotationCurves = std::move(plain);
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        QuaternionCurves none;
        std::vector<CompressedAnimationCurve> compressed;
        if (m_Compressed)
            compressed = CompressRotationCurves();
        transfer.Transfer(m_Compressed ? none : m_RotationCurves, "m_RotationCurves");
        transfer.Transfer(compressed, "m_CompressedRotationCurves");
    }
    else
    {
        std::vector<CompressedAnimationCurve> compressed;
        transfer.Transfer(m_RotationCurves, "m_RotationCurves");
        transfer.Transfer(compressed, "m_CompressedRotationCurves");
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves");
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves");
    transfer.Transfer(m_FloatCurves, "m_FloatCurves");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_Events, "m_Events");

    if constexpr (TransferFunction::IsReading())
    {
        RepairCurvesAfterRead();
        ClipChanged();
    }
}
