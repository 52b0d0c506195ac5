// Bindings of FenraEngine.TextMesh (scripting-api/rendering/TextMesh.cs). Each setter goes through the text mesh's
// own, which rebuilds the mesh at once when the value changes and does nothing when it does not.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    // Shared by the handwritten functions below and, as a template argument, by the generated
    // accessors. It returns null after raising, so each user has to test for null and fall through
    // without touching the mesh.
    TextMesh* Resolve(MonoObject* self)
    {
        TextMesh* textMesh = ManagedWrapperToObjectOfClass<TextMesh>(self);
        if (textMesh == nullptr)
            RaiseNullReferenceException(self);
        return textMesh;
    }

    MonoString* TextMesh_get_text(MonoObject* self)
    {
        TextMesh* textMesh = Resolve(self);
        // The null returned for a dead handle is only a filler, since the exception is already
        // pending by then.
        return textMesh != nullptr ? MonoStringNewFromStd(textMesh->GetText()) : nullptr;
    }

    // Converted before the text mesh is resolved: null, or a string that does not convert, is the empty string.
    void TextMesh_set_text(MonoObject* self, MonoString* value)
    {
        // The native copy is made even when the handle turns out to be dead; in that case it is
        // simply dropped and the exception from Resolve is what the script sees.
        const std::string text = MonoStringToStd(value);
        if (TextMesh* textMesh = Resolve(self))
            textMesh->SetText(text);
    }

    // Goes the opposite way to the setter: the font object is turned into its managed wrapper
    // here, while the setter takes only an ID from the wrapper.
    MonoObject* TextMesh_get_font(MonoObject* self)
    {
        TextMesh* textMesh = Resolve(self);
        return textMesh != nullptr ? ObjectToManagedWrapper(textMesh->GetFont()) : nullptr;
    }

    // Stored by the instance ID the managed font holds, unresolved: a reference to another class reads as none.
    void TextMesh_set_font(MonoObject* self, MonoObject* value)
    {
        // A null font becomes instance ID 0, which clears the reference. The value is tested first
        // because the ID is read out of the managed object itself.
        if (TextMesh* textMesh = Resolve(self))
            textMesh->SetFont(
                PPtr<Font>::FromInstanceID(value != nullptr ? MonoLayouts::GetInstanceIDOfManagedObject(value) : 0));
    }

    // Anchor and alignment are 16-bit values: what a script gives is cut to its low 16 bits.
    int32_t TextMesh_get_anchor(MonoObject* self)
    {
        TextMesh* textMesh = Resolve(self);
        return textMesh != nullptr ? textMesh->GetAnchor() : 0;
    }

    void TextMesh_set_anchor(MonoObject* self, int32_t value)
    {
        // The cast keeps values from -32768 to 32767 as they are and wraps the rest: 65537 becomes
        // 1, and 40000 becomes -25536. No range check against the known anchors is made here.
        if (TextMesh* textMesh = Resolve(self))
            textMesh->SetAnchor(static_cast<int16_t>(value));
    }

    int32_t TextMesh_get_alignment(MonoObject* self)
    {
        TextMesh* textMesh = Resolve(self);
        return textMesh != nullptr ? textMesh->GetAlignment() : 0;
    }

    void TextMesh_set_alignment(MonoObject* self, int32_t value)
    {
        // Narrowed in the same way as the anchor, so 65538 arrives as 2.
        if (TextMesh* textMesh = Resolve(self))
            textMesh->SetAlignment(static_cast<int16_t>(value));
    }
} // namespace

// The text, font, anchor and alignment functions are written by hand because their values need
// converting or narrowing. The other properties pass straight through and use the accessor
// templates.
void RegisterTextMeshBindings()
{
    using InternalCalls::Register;
    using PropertyAccessors::Get;
    using PropertyAccessors::Set;
    Register("FenraEngine.TextMesh::get_text", TextMesh_get_text);
    Register("FenraEngine.TextMesh::set_text", TextMesh_set_text);
    Register("FenraEngine.TextMesh::get_font", TextMesh_get_font);
    Register("FenraEngine.TextMesh::set_font", TextMesh_set_font);
    Register("FenraEngine.TextMesh::get_anchor", TextMesh_get_anchor);
    Register("FenraEngine.TextMesh::set_anchor", TextMesh_set_anchor);
    Register("FenraEngine.TextMesh::get_alignment", TextMesh_get_alignment);
    Register("FenraEngine.TextMesh::set_alignment", TextMesh_set_alignment);
    // From here on each accessor is generated at compile time from this file's Resolve and one
    // member function of the text mesh, so a property's type follows that member's signature.
    // Changing the type there also means changing the managed declaration.
    Register("FenraEngine.TextMesh::get_offsetZ", Get<Resolve, &TextMesh::GetOffsetZ>);
    Register("FenraEngine.TextMesh::set_offsetZ", Set<Resolve, &TextMesh::SetOffsetZ>);
    Register("FenraEngine.TextMesh::get_characterSize", Get<Resolve, &TextMesh::GetCharacterSize>);
    Register("FenraEngine.TextMesh::set_characterSize", Set<Resolve, &TextMesh::SetCharacterSize>);
    Register("FenraEngine.TextMesh::get_lineSpacing", Get<Resolve, &TextMesh::GetLineSpacing>);
    Register("FenraEngine.TextMesh::set_lineSpacing", Set<Resolve, &TextMesh::SetLineSpacing>);
    Register("FenraEngine.TextMesh::get_tabSize", Get<Resolve, &TextMesh::GetTabSize>);
    Register("FenraEngine.TextMesh::set_tabSize", Set<Resolve, &TextMesh::SetTabSize>);
    Register("FenraEngine.TextMesh::get_fontSize", Get<Resolve, &TextMesh::GetFontSize>);
    Register("FenraEngine.TextMesh::set_fontSize", Set<Resolve, &TextMesh::SetFontSize>);
    Register("FenraEngine.TextMesh::get_fontStyle", Get<Resolve, &TextMesh::GetFontStyle>);
    Register("FenraEngine.TextMesh::set_fontStyle", Set<Resolve, &TextMesh::SetFontStyle>);
}
