#pragma once
// TextAsset: a named block of text or raw bytes read from an object file, and the base of the assets whose
// source is text (scripts among them). Subclasses answer the script-class-name query with a field of their own.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <string>
#include <utility>

class TextAsset : public NamedObject
{
    FENRA_OBJECT(TextAsset, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    TextAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Script, "m_Script", 1);
        transfer.Transfer(m_PathName, "m_PathName", 1);
    }

    /// The managed class the asset stands for; text assets stand for none.
    virtual std::string GetScriptClassName() const { return std::string(); }

    const std::string& GetScript() const { return m_Script; }
    /// Any bytes; text is UTF-8.
    void SetScript(std::string script) { m_Script = std::move(script); }
    const std::string& GetPathName() const { return m_PathName; }

protected:
    std::string m_Script;
    std::string m_PathName;
};
