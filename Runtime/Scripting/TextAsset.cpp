/*
 * Stores a script's bytes, and filters them when no managed string can be made of them.
 */
#include "Runtime/Scripting/TextAsset.h"

#include "Runtime/Scripting/ScriptingStrings.h"

FENRA_IMPLEMENT_CLASS(TextAsset)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

bool TextAsset::SetScript(const std::string& script, bool raw)
{
    m_Script = script;
    if (raw || CanMakeManagedString(m_Script.c_str()))
        return true;
    std::string kept;
    kept.reserve(m_Script.size());
    for (char c : m_Script)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass. '~' (126) stays, 0x7F goes.
        if (static_cast<unsigned char>(c) <= 126)
            kept.push_back(c);
    }
    m_Script = std::move(kept);
    return true;
}
