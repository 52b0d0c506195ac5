/*
 * Evaluates a clip's curves at one wrapped time and writes each result into the member it binds to
 * at or below the root transform. Rotation, position and scale curves pass through one shared
 * template first; float curves follow and may end in a float, a bool byte or a material value.
 * Bindings are resolved again on each call, so nothing is cached between samples. A direct write
 * is followed by the target's AfterLoad, while material values go through the material instead.
 */
#include "Runtime/Animation/SampleAnimation.h"

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationMaterialWrites.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
    constexpr int32_t kTransformClassID = 4;

    bool Bind(Transform& root, const std::string& path, const char* attribute, int32_t classID, int32_t script,
              BoundCurve& bound)
    {
        return BindCurve(CurveBindingKey(path, attribute, classID, script), root, bound);
    }

    template <class Record, class Value>
    void SampleTransformCurves(std::vector<Record>& records, const char* attribute, Transform& root, float time,
                               bool normalize)
    {
        for (Record& record : records)
        {
            BoundCurve bound;
            // The key count is tested first, so a curve with fewer than two keys costs no binding
            // lookup and leaves its target untouched.
            if (record.curve.GetKeyCount() < 2 || !Bind(root, record.path, attribute, kTransformClassID, 0, bound))
                continue;
            Value value = record.curve.EvaluateClamp(time);
            if constexpr (std::is_same_v<Value, Quaternionf>)
            {
                // A value evaluated between two rotation keys need not have unit length, so it is
                // normalised before it is stored.
                if (normalize)
                    value = NormalizeSafe(value);
            }
            *static_cast<Value*>(bound.target) = value;
            bound.targetObject->AfterLoad(AfterLoadMode::Default);
        }
    }
} // namespace

void SampleAnimation(Fenra::GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode)
{
    Transform* root = gameObject.GetComponent<Transform>();
    if (root == nullptr)
        return;
    const std::pair<float, float> range = clip.GetRange();
    // The time is wrapped once for the whole clip, so curves of different lengths are all sampled
    // at the same moment.
    const float wrapped = WrapTime(time, range.first, range.second, wrapMode);

    SampleTransformCurves<QuaternionCurve, Quaternionf>(clip.GetRotationCurves(), "m_LocalRotation", *root, wrapped,
                                                        true);
    SampleTransformCurves<Vector3Curve, Vector3f>(clip.GetPositionCurves(), "m_LocalPosition", *root, wrapped, false);
    SampleTransformCurves<Vector3Curve, Vector3f>(clip.GetScaleCurves(), "m_LocalScale", *root, wrapped, false);

    for (FloatCurve& record : clip.GetFloatCurves())
    {
        BoundCurve bound;
        if (record.curve.GetKeyCount() < 2 ||
            !Bind(*root, record.path, record.attribute.c_str(), record.classID, record.script.GetInstanceID(), bound))
            continue;
        const float value = record.curve.EvaluateClamp(wrapped);
        if (IsMaterialBinding(bound.kind))
        {
            // The material's setters apply the value themselves: no after-load call.
            if (Material* material = GetBoundMaterial(*static_cast<Renderer*>(bound.targetObject), bound.materialSlot))
                WriteBoundMaterialValue(*material, bound.kind, value);
            continue;
        }
        // A bool takes any value beyond 0.001 on either side of zero as true: 0.0005 stores 0 and
        // -0.5 stores 1. Other kinds are skipped without an AfterLoad.
        if (bound.kind == kBindFloat)
            *static_cast<float*>(bound.target) = value;
        else if (bound.kind == kBindBool)
            *static_cast<uint8_t*>(bound.target) = (value > 0.001f || value < -0.001f) ? 1 : 0;
        else
            continue;
        bound.targetObject->AfterLoad(AfterLoadMode::Default);
    }
}
