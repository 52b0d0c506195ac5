// Bindings of FenraEngine.Font (scripting-api/gui/Font.cs): its material, its characters and its font names.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <string>
#include <vector>

namespace
{
    Font* Resolve(MonoObject* self)
    {
        Font* font = ManagedWrapperToObjectOfClass<Font>(self);
        if (font == nullptr)
            RaiseNullReferenceException(self);
        return font;
    }

    // The default-material reference resolved now; null when it names nothing.
    MonoObject* Font_get_material(MonoObject* self)
    {
        Font* font = Resolve(self);
        return font != nullptr ? ObjectToManagedWrapper(font->GetMaterial()) : nullptr;
    }

    // Stored by the instance ID the managed material holds, unresolved, as the font's file form keeps it.
    void Font_set_material(MonoObject* self, MonoObject* value)
    {
        if (Font* font = Resolve(self))
            font->SetMaterialReference(value != nullptr ? MonoLayouts::GetInstanceIDOfManagedObject(value) : 0);
    }

    ScriptingBool Font_HasCharacter(MonoObject* self, uint16_t character)
    {
        Font* font = Resolve(self);
        return font != nullptr && font->HasCharacter(character) ? 1 : 0;
    }

    MonoArray* Font_get_fontNames(MonoObject* self)
    {
        Font* font = Resolve(self);
        if (font == nullptr)
            return nullptr;
        const std::vector<std::string>& names = font->GetFontNames();
        MonoArray* result = CreateScriptingArray(mono_get_string_class(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
            mono_array_setref(result, i, MonoStringNewFromStd(names[i]));
        return result;
    }

    // The array is converted before the font is resolved; a null array is an empty list, a null element "".
    void Font_set_fontNames(MonoObject* self, MonoArray* value)
    {
        std::vector<std::string> names(GetManagedArrayLengthOrZero(value));
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = MonoStringToStd(mono_array_get(value, MonoString*, i));
        if (Font* font = Resolve(self))
            font->SetFontNames(names);
    }
} // namespace

void RegisterFontBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.Font::get_material", Font_get_material);
    Register("FenraEngine.Font::set_material", Font_set_material);
    Register("FenraEngine.Font::HasCharacter", Font_HasCharacter);
    Register("FenraEngine.Font::get_fontNames", Font_get_fontNames);
    Register("FenraEngine.Font::set_fontNames", Font_set_fontNames);
}
