// Bindings of FenraEngine.TextAsset (scripting-api/core/TextAsset.cs).

#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
    // A null or destroyed handle raises the null-reference exception and gives null.
    TextAsset* Resolve(MonoObject* self)
    {
        TextAsset* asset = ManagedWrapperToObjectOfClass<TextAsset>(self);
        if (asset == nullptr)
            RaiseNullReferenceException(self);
        // The raise above does not leave the function, so callers must test the result before
        // using it.
        return asset;
    }

    MonoString* TextAsset_get_text(MonoObject* self)
    {
        TextAsset* asset = Resolve(self);
        return asset != nullptr ? MonoStringNewFromStd(asset->GetScript()) : nullptr;
    }

    // Hands over the same stored string that get_text converts, without any text decoding.
    MonoArray* TextAsset_get_bytes(MonoObject* self)
    {
        TextAsset* asset = Resolve(self);
        if (asset == nullptr)
            return nullptr;
        const std::string& bytes = asset->GetScript();
        // The length comes from size() and not from a terminator, so zero bytes inside the data
        // are kept. The script gets a copy and cannot change the asset through it.
        return CreateScriptingArrayCopy(bytes.data(), bytes.size(), mono_get_byte_class());
    }
} // namespace

void RegisterTextAssetBindings()
{
    // The name is plain text that must match the managed declaration; the compiler cannot check
    // it.
    InternalCalls::Register("FenraEngine.TextAsset::get_text", TextAsset_get_text);
    InternalCalls::Register("FenraEngine.TextAsset::get_bytes", TextAsset_get_bytes);
}
