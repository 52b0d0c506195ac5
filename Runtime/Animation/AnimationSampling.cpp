// Sampling an animation component: every curve of every playing state at the state's wrapped time, combined by
// weight and layer per bound target, additive states laid on top, and the results written into the hierarchy.
//
// Up to 32 blending states take the fast path: one bit mask per binding says which of them drive it, and the
// weights are worked out again only where the mask changes from one binding to the next. Beyond that every
// binding weighs all states on its own.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationLayerWeights.h"
#include "Runtime/Animation/AnimationMaterialWrites.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <memory>

namespace
{
    // Added to the change mask of the transform notifications when the component animates physics.
    constexpr uint32_t kPhysicsChangeBit = 16;
    /// Scratch weights for this many states live on the stack; more come from the heap.
    constexpr int32_t kStackWeights = 499;

    using QuaternionCurvePtr = AnimationCurveQuat*;
    using Vector3CurvePtr = AnimationCurveVec3*;
    using FloatCurvePtr = AnimationCurve*;

    // The states' curve arrays point at the clips' curves; evaluating one moves its cache only.
    template <class Curve> Curve* CurveAt(const AnimationState& state, size_t binding)
    {
        // The cast is unchecked, so the type asked for must fit the binding's kind. The result is
        // null when the state has no curve for the binding, and callers test for that.
        return static_cast<Curve*>(const_cast<void*>(state.GetCurve(binding)));
    }

    // A weight of exactly 0.0001 is already too small to take part.
    bool TakesPart(const AnimationState& state, AnimationBlendMode mode)
    {
        return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > 0.0001f &&
               state.GetBlendMode() == mode;
    }

    /// Blends one binding over the given states with their weights; false when no state contributed. Only
    /// states whose weight is above minWeight count.
    bool BlendBinding(AnimationBindingSet& bindings, const BoundCurve& bound, size_t binding,
                      AnimationState* const* states, int32_t count, const float* weights, float minWeight)
    {
        const uint32_t kind = BindingKindOf(bound.kind);
        bool any = false;
        switch (kind)
        {
            case kBindLocalRotation:
            {
                // Starts at zero and not at the identity, which would count as an extra rotation.
                // The dot product with zero is 0, so the first term is not flipped and sets the
                // side for the rest.
                Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
                for (int32_t l = 0; l < count; ++l)
                {
                    AnimationCurveQuat* curve = CurveAt<AnimationCurveQuat>(*states[l], binding);
                    // Written as a negated comparison so that a weight that is not a number is
                    // skipped as well.
                    if (curve == nullptr || !(weights[l] > minWeight))
                        continue;
                    Quaternionf q = curve->EvaluateClamp(states[l]->GetWrappedTime());
                    // q and -q are one rotation: keep every term on the accumulator's side.
                    if (Dot(sum, q) < 0.0f)
                        q = -q;
                    sum += q * weights[l];
                    any = true;
                }
                // A weighted sum of unit quaternions is generally not of unit length, so it is
                // normalised before it is stored. With no contribution the target keeps its value.
                if (any)
                    *static_cast<Quaternionf*>(bound.target) = NormalizeSafe(sum);
                return any;
            }
            case kBindLocalPosition:
            case kBindLocalScale:
            {
                // The sum is not divided by the total weight, so the weights handed in decide the
                // scale of the result: 2 at 0.25 and 6 at 0.75 give 5.
                Vector3f sum(0.0f, 0.0f, 0.0f);
                for (int32_t l = 0; l < count; ++l)
                {
                    AnimationCurveVec3* curve = CurveAt<AnimationCurveVec3>(*states[l], binding);
                    if (curve == nullptr || !(weights[l] > minWeight))
                        continue;
                    sum += curve->EvaluateClamp(states[l]->GetWrappedTime()) * weights[l];
                    any = true;
                }
                if (!any)
                    return false;
                *static_cast<Vector3f*>(bound.target) = sum;
                // The scale was written straight through the pointer and not by a transform
                // setter, so the scale type derived from it has to be worked out again here.
                if (kind == kBindLocalScale)
                    static_cast<Transform*>(bound.targetObject)->RecalculateScaleType();
                return true;
            }
            default:
            {
                float sum = 0.0f;
                for (int32_t l = 0; l < count; ++l)
                {
                    AnimationCurve* curve = CurveAt<AnimationCurve>(*states[l], binding);
                    if (curve == nullptr || !(weights[l] > minWeight))
                        continue;
                    sum += curve->EvaluateClamp(states[l]->GetWrappedTime()) * weights[l];
                    any = true;
                }
                if (!any)
                    return false;
                // A bool is on when the blended sum is more than 0.001 away from zero, so a curve
                // at 1 with weight 0.3 turns it on. A material value is dropped when there is no
                // material to write.
                if (kind == kBindFloat)
                    *static_cast<float*>(bound.target) = sum;
                else if (kind == kBindBool)
                    *static_cast<uint8_t*>(bound.target) = (sum > 0.001f || sum < -0.001f) ? 1 : 0;
                else if (Material* material = bindings.GetMaterialToWrite(bound.materialEntry))
                    WriteBoundMaterialValue(*material, bound.kind, sum);
                // Also true when the material was missing. That does no harm, since the notifier
                // ignores material bindings.
                return true;
            }
        }
    }

    // These kinds are written straight into an object's memory, so the object has to be told
    // afterwards. Transforms get their own notification and materials go through setters.
    bool WritesFields(uint32_t kindWord)
    {
        const uint32_t kind = BindingKindOf(kindWord);
        return kind == kBindFloat || kind == kBindBool;
    }

    /// Tells each object whose float or bool fields were written, once per run of its bindings.
    class FieldNotifier
    {
    public:
        // The object is told when a field of another object is written, so bindings A, A, B cause
        // one call for A at B. Bindings in the order A, B, A would tell A twice.
        void Wrote(const BoundCurve& bound)
        {
            if (!WritesFields(bound.kind))
                return;
            if (bound.targetObject != m_Pending)
                Flush();
            m_Pending = bound.targetObject;
        }
        // Needed once more after the last binding, or the last object written would not be told.
        // It does nothing when no object is waiting.
        void Flush()
        {
            if (m_Pending != nullptr)
                m_Pending->AfterLoad(AfterLoadMode::Default);
            m_Pending = nullptr;
        }

    private:
        Object* m_Pending = nullptr;
    };
} // namespace

// The steps depend on their order: bindings are rebuilt first, then states are sorted, the active
// table is refreshed, blended values are written, additive ones are laid on top and transforms are
// notified last.
void Animation::Sample()
{
    Transform* root = GetGameObject() != nullptr ? GetGameObject()->GetComponent<Transform>() : nullptr;
    if (root == nullptr)
        return;
    // New bindings carry no valid state masks, so the active table is dropped too. That forces
    // UpdateActiveStates to fill the masks again even if the same states are playing.
    if ((m_ChangeFlags & AnimationState::kRebindCurves) != 0 || m_Bindings.NeedsRebind())
    {
        m_Bindings.Rebuild(*root, m_States);
        m_ChangeFlags &= ~AnimationState::kRebindCurves;
        m_ActiveStateCount = 0;
        m_UsesActiveTable = false;
    }
    if ((m_ChangeFlags & AnimationState::kRebuildActiveStates) != 0)
    {
        // The stable sort keeps states that compare equal in their earlier order. Mask bits stand
        // for positions in the active table, so the table is discarded after sorting.
        std::stable_sort(m_States.begin(), m_States.end(), CompareAnimationStateOrder);
        m_ChangeFlags &= ~AnimationState::kRebuildActiveStates;
        m_ActiveStateCount = 0;
        m_UsesActiveTable = false;
    }
    if (m_Bindings.GetBoundCurves().empty())
        return;

    UpdateActiveStates();
    m_Bindings.BeginMaterialWrites();
    if (m_UsesActiveTable)
    {
        // With no blending state there is nothing to write here, but additive states may still
        // play.
        if (m_ActiveStateCount > 0)
            BlendActiveStates();
    }
    else
        BlendAllStates();
    // Must follow the blending, because it takes the value now in each target as its base.
    BlendAdditiveStates();

    // Transforms are notified only after all writes, so a listener does not see a half-written
    // pose.
    const int32_t mask =
        static_cast<int32_t>(m_Bindings.GetAnimatedTransformMask() | (m_AnimatePhysics ? kPhysicsChangeBit : 0));
    for (Transform* transform : m_Bindings.GetTransformsToNotify())
        transform->NotifyTransformChanged(mask);
}

// Collects the blending states that take part, in the order of m_States, and records for each
// binding which of them drive it. The masks are rebuilt only when this list differs from the last
// one.
void Animation::UpdateActiveStates()
{
    AnimationState* table[kMaxActiveStates];
    int32_t count = 0;
    bool overflow = false;
    for (AnimationState* state : m_States)
    {
        if (!TakesPart(*state, AnimationBlendMode::Blend))
            continue;
        // A full table is still fine; only one more state that takes part causes the overflow and
        // sends Sample to BlendAllStates.
        if (count == kMaxActiveStates)
        {
            overflow = true;
            break;
        }
        table[count++] = state;
    }
    if (overflow)
    {
        m_UsesActiveTable = false;
        m_ActiveStateCount = 0;
        return;
    }
    // The same states in the same order drive the same bindings, so the masks still hold. Changed
    // weights do not matter here, as they are worked out during blending.
    const bool unchanged = m_UsesActiveTable && count == m_ActiveStateCount &&
                           std::equal(table, table + count, static_cast<AnimationState* const*>(m_ActiveStates));
    m_UsesActiveTable = true;
    if (unchanged)
        return;
    m_ActiveStateCount = count;
    std::copy(table, table + count, m_ActiveStates);
    for (size_t k = 0; k < m_Bindings.GetBoundCurves().size(); ++k)
    {
        // Bit l stands for entry l of the active table: a binding driven by entries 0 and 2 gets
        // mask 5. At most 32 entries fit the 32 bits.
        uint32_t mask = 0;
        for (int32_t l = 0; l < count; ++l)
            if (m_ActiveStates[l]->DrivesCurve(k))
                mask |= 1u << l;
        m_Bindings.GetBoundCurves()[k].stateMask = mask;
    }
}

void Animation::BlendActiveStates()
{
    float weights[kMaxActiveStates] = {};
    uint32_t weightsMask = 0;
    bool haveWeights = false;
    FieldNotifier notifier;
    std::vector<BoundCurve>& bindings = m_Bindings.GetBoundCurves();
    for (size_t k = 0; k < bindings.size(); ++k)
    {
        const BoundCurve& bound = bindings[k];
        // A target no active state drives keeps its value.
        if (bound.stateMask == 0)
            continue;
        // Neighbouring bindings often share a mask, and then the weights are reused: masks 5, 5, 3
        // need two computations, not three. The weights live only for this call, so a weight
        // changed since the last sample is picked up.
        if (!haveWeights || bound.stateMask != weightsMask)
        {
            ComputeMaskedLayerBlendWeights(m_ActiveStates, m_ActiveStateCount, bound.stateMask, weights);
            weightsMask = bound.stateMask;
            haveWeights = true;
        }
        // Weights outside the mask are 0, so only the states that drive the target count.
        if (BlendBinding(m_Bindings, bound, k, m_ActiveStates, m_ActiveStateCount, weights, 0.0f))
            notifier.Wrote(bound);
    }
    notifier.Flush();
}

// Used when there are too many blending states for the mask. It passes the whole state list and
// computes weights afresh for each binding, without the table or the masks.
void Animation::BlendAllStates()
{
    const int32_t count = static_cast<int32_t>(m_States.size());
    float stackWeights[kStackWeights];
    std::unique_ptr<float[]> heapWeights;
    float* weights = stackWeights;
    // Up to 499 states use the stack array; from 500 on, one heap block serves all bindings and is
    // freed on return.
    if (count > kStackWeights)
    {
        heapWeights = std::make_unique<float[]>(size_t(count));
        weights = heapWeights.get();
    }
    FieldNotifier notifier;
    std::vector<BoundCurve>& bindings = m_Bindings.GetBoundCurves();
    for (size_t k = 0; k < bindings.size(); ++k)
    {
        ComputeLayerBlendWeights(m_States.data(), count, static_cast<int32_t>(k), weights);
        // The whole list is passed in here, so the same threshold as in TakesPart keeps out states
        // with next to no weight.
        if (BlendBinding(m_Bindings, bindings[k], k, m_States.data(), count, weights, 0.0001f))
            notifier.Wrote(bindings[k]);
    }
    notifier.Flush();
}

// Reads each transform target back, adds the change of every additive state that has a curve for
// it and writes it once. Floats, bools and material values are left as blended.
void Animation::BlendAdditiveStates()
{
    bool anyAdditive = false;
    for (const AnimationState* state : m_States)
        anyAdditive = anyAdditive || TakesPart(*state, AnimationBlendMode::Additive);
    // Saves the walk over all bindings in the usual case where nothing additive plays.
    if (!anyAdditive)
        return;

    std::vector<BoundCurve>& bindings = m_Bindings.GetBoundCurves();
    for (size_t k = 0; k < bindings.size(); ++k)
    {
        const BoundCurve& bound = bindings[k];
        const uint32_t kind = BindingKindOf(bound.kind);
        if (kind != kBindLocalRotation && kind != kBindLocalPosition && kind != kBindLocalScale)
            continue;
        bool any = false;
        if (kind == kBindLocalRotation)
        {
            Quaternionf value = *static_cast<Quaternionf*>(bound.target);
            for (const AnimationState* state : m_States)
            {
                AnimationCurveQuat* curve = CurveAt<AnimationCurveQuat>(*state, k);
                if (curve == nullptr || !TakesPart(*state, AnimationBlendMode::Additive))
                    continue;
                // The curve's change from its first key, scaled by the weight (at most 1).
                const float c = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                // The inverse of the first key times the present value leaves only the turn since
                // the start. A curve still at its first key gives the identity and changes
                // nothing.
                const Quaternionf delta =
                    Conjugate(curve->GetKey(0).value) * curve->EvaluateClamp(state->GetWrappedTime());
                // The weight moves the step from the identity towards the full turn. The steps are
                // multiplied on in state order, which matters because rotations do not commute.
                value = value * Lerp(Quaternionf(), delta, c);
                any = true;
            }
            // Interpolated steps are not of unit length in general, so the product is normalised
            // once all states are in.
            if (any)
                *static_cast<Quaternionf*>(bound.target) = NormalizeSafe(value);
            continue;
        }
        Vector3f value = *static_cast<Vector3f*>(bound.target);
        for (const AnimationState* state : m_States)
        {
            AnimationCurveVec3* curve = CurveAt<AnimationCurveVec3>(*state, k);
            if (curve == nullptr || !TakesPart(*state, AnimationBlendMode::Additive))
                continue;
            const float c = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            // With a first key of 1, a present value of 3 and weight 0.5, this adds 1. Scales are
            // treated the same way: the change is added, not multiplied.
            value += (curve->EvaluateClamp(state->GetWrappedTime()) - curve->GetKey(0).value) * c;
            any = true;
        }
        if (!any)
            continue;
        *static_cast<Vector3f*>(bound.target) = value;
        // The direct write bypasses the transform again, so its scale type is refreshed as it is
        // after blending.
        if (kind == kBindLocalScale)
            static_cast<Transform*>(bound.targetObject)->RecalculateScaleType();
    }
}
