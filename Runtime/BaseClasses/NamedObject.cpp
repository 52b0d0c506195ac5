#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

FENRA_IMPLEMENT_CLASS(NamedObject)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // Leave an equal name alone: the string keeps its storage.
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name = name;
}
