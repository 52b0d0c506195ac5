#pragma once
// AnimationBindingSet: the bindings of one animation component. Every distinct target that any clip of the
// component's states names gets one dense index; each binding that resolves below the component's transform
// gets a bound curve; each state gets an array from binding index to the curve of its clip that drives it.
//
// Rebuilt only when something it depends on changes (a state's clip or mixing transforms, clips added or
// removed), never per frame. Every bound object is watched: when one is destroyed the bindings are cleared at
// once, so nothing writes into a dead object, and the next sample rebuilds them without it.

#include "Runtime/Animation/AnimationBinding.h"

#include <cstdint>
#include <vector>

class AnimationState;
class Material;
class Renderer;
class Transform;

/// One (renderer, material slot) pair that material bindings write; the material is looked up once per sample,
/// on the first write, since a script may replace or destroy the renderer's copy between samples.
struct BoundMaterial
{
    Renderer* renderer = nullptr;
    int32_t slot = 0;
    Material* material = nullptr;
    bool resolved = false;
};

class AnimationBindingSet
{
public:
    /// Bits of the animated-transform mask.
    enum TransformChannels : uint32_t
    {
        kAnimatesPosition = 1,
        kAnimatesRotation = 2,
        kAnimatesScale = 8,
    };

    AnimationBindingSet() = default;
    ~AnimationBindingSet();
    AnimationBindingSet(const AnimationBindingSet&) = delete;
    AnimationBindingSet& operator=(const AnimationBindingSet&) = delete;

    /// Binds every target the states' clips name below the root and gives every state its curve array.
    void Rebuild(Transform& root, const std::vector<AnimationState*>& states);
    /// Drops every bound curve and watch, and asks for a rebuild.
    void Clear();

    bool NeedsRebind() const { return m_NeedsRebind; }
    void SetNeedsRebind() { m_NeedsRebind = true; }

    /// In binding-index order.
    const std::vector<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    std::vector<BoundCurve>& GetBoundCurves() { return m_BoundCurves; }
    /// The binding index of a target, or -1 when it did not bind.
    int32_t FindBinding(const CurveBindingKey& key) const;
    /// kAnimatesPosition, kAnimatesRotation and kAnimatesScale as some binding drives them.
    uint32_t GetAnimatedTransformMask() const { return m_AnimatedTransformMask; }
    /// The top-most transforms below the root (the root included) that carry a bound transform channel.
    const std::vector<Transform*>& GetTransformsToNotify() const { return m_TransformsToNotify; }
    /// Every pair material bindings write, each once.
    const std::vector<BoundMaterial>& GetMaterials() const { return m_Materials; }
    /// Forgets the materials looked up in the previous sample.
    void BeginMaterialWrites();
    /// The renderer's own copy of the entry's material (null when the slot is not below its material count).
    Material* GetMaterialToWrite(int32_t entry);

private:
    static void OnBoundObjectDestroyed(Object* target, void* userData);
    /// The entry of the pair, added when new.
    int32_t AddMaterial(Renderer* renderer, int32_t slot);
    void StopWatching();

    CurveBindingTable m_Table;
    std::vector<BoundCurve> m_BoundCurves;
    std::vector<Transform*> m_TransformsToNotify;
    std::vector<BoundMaterial> m_Materials;
    uint32_t m_AnimatedTransformMask = 0;
    bool m_Watching = false;
    bool m_NeedsRebind = true;
};
