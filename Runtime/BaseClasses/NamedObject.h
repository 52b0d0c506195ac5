#pragma once
// The base of every asset: an object with a serialized name.

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <string>

class NamedObject : public EditorExtension
{
    FENRA_OBJECT(NamedObject, EditorExtension)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    NamedObject(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}

    const char* GetName() const override { return m_Name.c_str(); }
    /// Replaces the name only when the text differs.
    void SetName(const char* name) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The string's own transfer aligns the stream after it.
        transfer.Transfer(m_Name, "m_Name", 1);
    }

protected:
    std::string m_Name;
};
