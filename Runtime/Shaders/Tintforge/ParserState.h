#pragma once
// The render state that a shader's statements change while it is parsed. State is inherited: a category,
// subshader, pass, "Material" or "Fog" block starts from a copy of the state around it (the state stack's top),
// and every pass takes a full copy of the state in force at its end.

#include "Runtime/Shaders/Tintforge/ChannelBindings.h"
#include "Runtime/Shaders/Tintforge/ShaderPropertyRefs.h"
#include "Runtime/Shaders/Tintforge/ShaderTags.h"

#include <memory>
#include <string>
#include <vector>

namespace Tintforge
{
    struct ParserState
    {
        /// Upper case.
        std::string name;
        /// Comparison codes: 0 disabled, 1 Never to 8 Always.
        int depthCompare = 4;
        int alphaCompare = 0;
        FloatRef alphaReference = FloatRef::Literal(0);
        FloatRef shininess = FloatRef::Literal(0);
        /// 0 off, 1 front, 2 back.
        int cull = 2;
        bool depthWrite = true;
        bool lighting = false;
        bool alphaToMask = false;
        /// Blend factor codes (0 Zero, 1 One, ... 10 OneMinusSrcAlpha).
        int blendSource = 1;
        int blendDestination = 0;
        int blendAlphaSource = 1;
        int blendAlphaDestination = 0;
        /// R 8, G 4, B 2, A 1.
        int colorMask = 15;
        VectorRef color = VectorRef::Literal(0, 0, 0, 1);
        VectorRef diffuse = VectorRef::Literal(0, 0, 0, 1);
        VectorRef ambient = VectorRef::Literal(0, 0, 0, 1);
        VectorRef specular = VectorRef::Literal(0, 0, 0, 1);
        VectorRef emission = VectorRef::Literal(0, 0, 0, 1);
        bool separateSpecular = false;
        /// The built-in fog properties until a "Fog" block says otherwise (MakeDefaultParserState).
        FloatRef fogStart = FloatRef::Literal(0);
        FloatRef fogEnd = FloatRef::Literal(0);
        FloatRef fogDensity = FloatRef::Literal(0);
        VectorRef fogColor = VectorRef::Literal(0, 0, 0, 0);
        /// -1 the scene's fog, 0 off, 1 linear, 2 exp, 3 exp2.
        int fogMode = -1;
        float offsetFactor = 0;
        float offsetUnits = 0;
        /// 0 none, 1 emission, 2 ambient and diffuse.
        int colorMaterial = 0;
        ChannelBindings channels;
        ShaderTagMap tags;
        int lod = 0;
    };

    /// The state every parse starts from.
    ParserState MakeDefaultParserState();

    class StateStack
    {
    public:
        /// Starts over with the default state alone.
        void Reset();
        /// A full copy of the top becomes the new top.
        void Push();
        void Pop();
        ParserState& Top() { return *m_States.back(); }
        /// The state below the top (Material and Fog blocks copy their fields back into it).
        ParserState& BelowTop() { return *m_States[m_States.size() - 2]; }
        size_t GetDepth() const { return m_States.size(); }
        void Clear() { m_States.clear(); }

    private:
        std::vector<std::unique_ptr<ParserState>> m_States;
    };
} // namespace Tintforge
