#pragma once
// AnimationState: one clip playing on an animation component, as far as blending reads it.
//
// The animation component owns its states and keeps them sorted with CompareAnimationStateOrder, highest layer
// first. For each curve the component binds, a state records the curve of its clip that drives it, or null.

#include <cstdint>
#include <string>
#include <vector>

class AnimationClip;

/// How a state mixes in; only Blend states take part in the normalised blend.
enum class AnimationBlendMode : int32_t
{
    Blend = 0,
    Additive = 1,
};

class AnimationState
{
public:
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    int32_t GetLayer() const { return m_Layer; }
    void SetLayer(int32_t layer) { m_Layer = layer; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    AnimationBlendMode GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(AnimationBlendMode mode) { m_BlendMode = mode; }
    double GetTime() const { return m_Time; }
    void SetTime(double time) { m_Time = time; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }

    AnimationClip* GetClip() const { return m_Clip; }
    /// The clip and its length in seconds.
    void SetClip(AnimationClip* clip, float length)
    {
        m_Clip = clip;
        m_ClipLength = length;
    }
    float GetClipLength() const { return m_ClipLength; }

    /// The clip's curve that drives the component's curve curveIndex; null when the clip leaves it alone.
    const void* GetCurve(size_t curveIndex) const
    {
        return curveIndex < m_Curves.size() ? m_Curves[curveIndex] : nullptr;
    }
    void SetCurves(std::vector<const void*> curves) { m_Curves = std::move(curves); }
    bool DrivesCurve(size_t curveIndex) const { return GetCurve(curveIndex) != nullptr; }

    /// Speed in clip lengths per second.
    float GetNormalizedSpeed() const { return m_Speed / m_ClipLength; }
    /// Time in clip lengths.
    float GetNormalizedTime() const { return static_cast<float>(m_Time / static_cast<double>(m_ClipLength)); }

private:
    float m_Weight = 0.0f;
    int32_t m_Layer = 0;
    std::string m_Name;
    bool m_Enabled = false;
    AnimationBlendMode m_BlendMode = AnimationBlendMode::Blend;
    double m_Time = 0.0;
    float m_Speed = 1.0f;
    AnimationClip* m_Clip = nullptr;
    float m_ClipLength = 0.0f;
    std::vector<const void*> m_Curves;
};
