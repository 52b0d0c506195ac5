// Bindings of FenraEngineInternal.Reproduction (scripting-api/core/Reproduction.cs).

#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
    // Does nothing but raise the managed exception, so a script that calls it gets an error at the
    // call instead of a capture that silently never happened.
    void Reproduction_CaptureScreenshot()
    {
        RaiseFenraException("This method only works with internal development builds.");
    }
} // namespace

void RegisterReproductionBindings()
{
    InternalCalls::Register("FenraEngineInternal.Reproduction::CaptureScreenshot", Reproduction_CaptureScreenshot);
}
