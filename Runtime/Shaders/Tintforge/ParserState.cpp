/*
 * Builds the starting render state and keeps the stack of inherited copies. Reset has to run
 * before Push or Top, because both read the last element.
 */
#include "Runtime/Shaders/Tintforge/ParserState.h"

#include "Runtime/Shaders/FastPropertyName.h"

namespace Tintforge
{
    ParserState MakeDefaultParserState()
    {
        ParserState state;
        state.fogStart = FloatRef::Property(FastPropertyName::IndexOf("fenra_FogStart"));
        state.fogEnd = FloatRef::Property(FastPropertyName::IndexOf("fenra_FogEnd"));
        state.fogDensity = FloatRef::Property(FastPropertyName::IndexOf("fenra_FogDensity"));
        state.fogColor = VectorRef::Property(FastPropertyName::IndexOf("fenra_FogColor"));
        return state;
    }

    void StateStack::Reset()
    {
        m_States.clear();
        m_States.push_back(std::make_unique<ParserState>(MakeDefaultParserState()));
    }

    void StateStack::Push()
    {
        // Each state is its own heap object, so a reference taken from Top() earlier stays valid
        // when the vector grows.
        m_States.push_back(std::make_unique<ParserState>(Top()));
    }

    void StateStack::Pop()
    {
        // The bottom state stays: every block that pushes pops once.
        if (m_States.size() > 1)
            m_States.pop_back();
    }
} // namespace Tintforge
