#pragma once
// CGProgram: a text asset holding program source. It stores nothing beyond the text asset's fields; its two
// strings are filled at run time only, and the second one answers the script-class-name query.

#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <string>
#include <utility>

class CGProgram : public TextAsset
{
    FENRA_OBJECT(CGProgram, TextAsset)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    CGProgram(BaseAllocator* allocator, ObjectCreationMode mode) : TextAsset(allocator, mode) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    std::string GetScriptClassName() const override { return m_ClassName; }

    const std::string& GetProgramName() const { return m_ProgramName; }
    void SetProgramName(std::string name) { m_ProgramName = std::move(name); }
    void SetScriptClassName(std::string name) { m_ClassName = std::move(name); }

private:
    std::string m_ProgramName;
    std::string m_ClassName;
};
