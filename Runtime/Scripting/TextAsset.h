#pragma once
// TextAsset: a named block of text or raw bytes read from an object file, and the base of the assets whose
// source is text (scripts among them). Subclasses answer the script-class-name query with a field of their own.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <string>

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

    /// Stores the bytes; always true. Unless raw, text the managed runtime cannot make a string of keeps only its
    /// bytes up to 126, in order, so that scripts can still read it.
    virtual bool SetScript(const std::string& script, bool raw);
    /// Text, not raw bytes. Shaders compile what they are given.
    virtual bool SetScript(const std::string& script) { return SetScript(script, false); }
    /// The managed class the asset stands for; text assets stand for none.
    virtual std::string GetScriptClassName() const { return std::string(); }

    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }

protected:
    std::string m_Script;
    std::string m_PathName;
};
