// Bindings of FenraEngine.LensFlare (scripting-api/rendering/LensFlare.cs): the lens flare's asset, colour and
// brightness, each set through the component so that a registered flare follows at once.

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    // Shared entry check of the accessors below: a handle with no LensFlare behind it raises and
    // gives null, which each caller tests before touching the component.
    LensFlare* Resolve(MonoObject* self)
    {
        LensFlare* lensFlare = ManagedWrapperToObjectOfClass<LensFlare>(self);
        if (lensFlare == nullptr)
            RaiseNullReferenceException(self);
        return lensFlare;
    }

    MonoObject* LensFlare_get_flare(MonoObject* self)
    {
        LensFlare* lensFlare = Resolve(self);
        // The wrapper lookup runs only for a resolved component; otherwise null is answered after
        // the raise.
        return lensFlare != nullptr ? ObjectToManagedWrapper(lensFlare->GetFlare()) : nullptr;
    }

    // Null (or a flare no engine object backs) leaves the lens flare without an asset: it stays registered and
    // draws nothing.
    void LensFlare_set_flare(MonoObject* self, MonoObject* flare)
    {
        // The raise is kept for the component itself; the flare argument is converted directly and
        // may be null.
        if (LensFlare* lensFlare = Resolve(self))
            lensFlare->SetFlare(ManagedWrapperToObjectOfClass<Flare>(flare));
    }

    float LensFlare_get_brightness(MonoObject* self)
    {
        LensFlare* lensFlare = Resolve(self);
        // The 0 is only a filler to return once the exception has been raised.
        return lensFlare != nullptr ? lensFlare->GetBrightness() : 0.0f;
    }

    void LensFlare_set_brightness(MonoObject* self, float brightness)
    {
        // The value is handed on as it came, with no clamping at this level.
        if (LensFlare* lensFlare = Resolve(self))
            lensFlare->SetBrightness(brightness);
    }

    // The colour travels through a pointer, and the caller's record keeps its old contents when
    // the component does not resolve.
    void LensFlare_INTERNAL_get_color(MonoObject* self, ColorRGBAf* color)
    {
        if (LensFlare* lensFlare = Resolve(self))
            *color = lensFlare->GetColor();
    }

    void LensFlare_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* color)
    {
        // The record is read only after the component has resolved.
        if (LensFlare* lensFlare = Resolve(self))
            lensFlare->SetColor(*color);
    }
} // namespace

// Each name must match the managed declaration letter for letter, since nothing at build time
// compares the two.
void RegisterLensFlareBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.LensFlare::get_flare", LensFlare_get_flare);
    Register("FenraEngine.LensFlare::set_flare", LensFlare_set_flare);
    Register("FenraEngine.LensFlare::get_brightness", LensFlare_get_brightness);
    Register("FenraEngine.LensFlare::set_brightness", LensFlare_set_brightness);
    Register("FenraEngine.LensFlare::INTERNAL_get_color", LensFlare_INTERNAL_get_color);
    Register("FenraEngine.LensFlare::INTERNAL_set_color", LensFlare_INTERNAL_set_color);
}
