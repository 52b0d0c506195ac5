#pragma once
// Shader keywords: the names by which the programs of a pass come in variants, and the one global set of enabled
// keywords with which each draw picks its variant.
//
// The keyword table numbers names from 0 in the order they are first asked for, after the built-in keywords
// (SPOT 0 to SOFTPARTICLES_ON 15). It holds at most 31 names: every further new name shares index 31, so a mask
// bit always exists for it. Main thread only; the table and the set take no lock.

#include <cstdint>
#include <string>

/// Indices of the built-in keywords.
namespace BuiltinShaderKeyword
{
    constexpr int Spot = 0;
    constexpr int Directional = 1;
    constexpr int DirectionalCookie = 2;
    constexpr int Point = 3;
    constexpr int PointCookie = 4;
    constexpr int ShadowsOff = 5;
    constexpr int ShadowsDepth = 6;
    constexpr int ShadowsScreen = 7;
    constexpr int ShadowsCube = 8;
    constexpr int ShadowsSoft = 9;
    constexpr int ShadowsSplitSpheres = 10;
    constexpr int ShadowsNative = 11;
    constexpr int LightmapOff = 12;
    constexpr int LightmapOn = 13;
    constexpr int VertexLightOn = 14;
    constexpr int SoftParticlesOn = 15;
    constexpr int Count = 16;
} // namespace BuiltinShaderKeyword

/// The most names the table holds; index kMaxShaderKeywordNames is the shared one.
constexpr int kMaxShaderKeywordNames = 31;

/// The index of a keyword name, registering it when it is new.
int GetShaderKeyword(const std::string& name);
/// Names registered so far (the built-ins included).
int GetShaderKeywordCount();

/// A set of keywords as a mask: bit k while keyword k is enabled.
class ShaderKeywordSet
{
public:
    void Enable(int keyword)
    {
        if (keyword >= 0 && keyword < 32)
            m_Mask |= 1u << keyword;
    }
    void Disable(int keyword)
    {
        if (keyword >= 0 && keyword < 32)
            m_Mask &= ~(1u << keyword);
    }
    bool IsEnabled(int keyword) const { return keyword >= 0 && keyword < 32 && (m_Mask & (1u << keyword)) != 0; }
    uint32_t GetMask() const { return m_Mask; }
    void SetMask(uint32_t mask) { m_Mask = mask; }

private:
    uint32_t m_Mask = 0;
};

/// The keywords enabled for the whole scene; all clear at start.
ShaderKeywordSet& GetGlobalShaderKeywords();

/// By name, as scripts switch them.
void EnableShaderKeyword(const std::string& name);
void DisableShaderKeyword(const std::string& name);
