// Bindings of FenraEngine.GUIElement, GUITexture, GUIText and GUILayer (scripting-api/gui/GUIElements.cs): hit
// tests and screen rectangles, the texture's tint, texture and inset, and the text's string, font, material and
// layout settings.

#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Material.h"

namespace
{
    // Turns the managed wrapper a call arrives with into its native object. When there is none,
    // the null-reference exception is raised, but control comes back here and null is returned. A
    // caller therefore has to test the result and leave with a neutral value, such as 0, null or
    // an empty rectangle, before it touches the object.
    template <class T> T* Resolve(MonoObject* self)
    {
        T* object = ManagedWrapperToObjectOfClass<T>(self);
        if (object == nullptr)
            RaiseNullReferenceException(self);
        return object;
    }

    GUIElement* ResolveElement(MonoObject* self)
    {
        return Resolve<GUIElement>(self);
    }

    // RegisterGUIElementsBindings passes this function as a template argument to GetInto and
    // SetFrom for the colour and the pixel inset, so its signature has to stay in the form those
    // templates accept.
    GUITexture* ResolveTexture(MonoObject* self)
    {
        return Resolve<GUITexture>(self);
    }

    // Serves the handwritten text bindings below and, as a template argument, the Get and Set
    // accessors for line spacing, tab size, font size and font style.
    GUIText* ResolveText(MonoObject* self)
    {
        return Resolve<GUIText>(self);
    }

    /// The screen rectangle elements are placed in: the camera's pixel rectangle, or for no camera the window's.
    Rectf ScreenRectFor(MonoObject* camera)
    {
        // Having no camera is a valid case, so a wrapper that yields no Camera falls through to
        // the window's rectangle without an exception, unlike the wrapper of the element itself.
        if (Camera* resolved = ManagedWrapperToObjectOfClass<Camera>(camera))
            return resolved->GetPixelRect();
        // The render manager can be absent too. The rectangle is then all zeros, so the callers
        // have a value to pass on in every case.
        const RenderManager* manager = GetRenderManagerPtr();
        return manager != nullptr ? manager->GetWindowRect() : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // [SECTION] GUIElement

    ScriptingBool GUIElement_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position, MonoObject* camera)
    {
        GUIElement* element = ResolveElement(self);
        if (element == nullptr)
            return 0;
        // Only x and y take part in the test: a position of (120, 45, 3) is tested as the point
        // (120, 45). Nothing is scaled here; the point goes to the element together with the
        // rectangle it is placed in.
        return element->HitTest(Vector2f(position->x, position->y), ScreenRectFor(camera)) ? 1 : 0;
    }

    // The result depends on the camera as well as on the element, because the element is laid out
    // inside the rectangle ScreenRectFor picks. An element that does not resolve gives four zeros
    // beside the raised exception.
    Rectf GUIElement_GetScreenRect(MonoObject* self, MonoObject* camera)
    {
        GUIElement* element = ResolveElement(self);
        return element != nullptr ? element->GetElementScreenRect(ScreenRectFor(camera)) : Rectf(0, 0, 0, 0);
    }

    // [SECTION] GUITexture

    MonoObject* GUITexture_get_texture(MonoObject* self)
    {
        GUITexture* texture = ResolveTexture(self);
        // The null returned here belongs to an element that did not resolve, and the exception is
        // already raised by then.
        return texture != nullptr ? ObjectToManagedWrapper(texture->GetTexture()) : nullptr;
    }

    // The element is resolved first and the value only after that, so a call on a missing element
    // raises without looking at the value. The value is asked for as the base class Texture, which
    // lets each kind of texture through.
    void GUITexture_set_texture(MonoObject* self, MonoObject* value)
    {
        if (GUITexture* texture = ResolveTexture(self))
            texture->SetTexture(ManagedWrapperToObjectOfClass<Texture>(value));
    }

    // [SECTION] GUIText

    MonoString* GUIText_get_text(MonoObject* self)
    {
        GUIText* text = ResolveText(self);
        // A text that does not resolve gives null rather than an empty string, so the two cases
        // stay distinct.
        return text != nullptr ? MonoStringNewFromStd(text->GetText()) : nullptr;
    }

    void GUIText_set_text(MonoObject* self, MonoString* value)
    {
        // Converted before the text is resolved: a string that does not convert is stored as the empty one.
        const std::string converted = MonoStringToStd(value);
        // The wrapper is checked only here; if it does not resolve, the exception is raised and
        // the converted string is dropped.
        if (GUIText* text = ResolveText(self))
            text->SetText(converted);
    }

    MonoObject* GUIText_get_font(MonoObject* self)
    {
        GUIText* text = ResolveText(self);
        // The setter stores an instance ID without checking it, so GetFont's answer, not the value
        // last set, decides what a script reads back.
        return text != nullptr ? ObjectToManagedWrapper(text->GetFont()) : nullptr;
    }

    // Stored by the instance ID the managed font holds, unresolved: a reference to another class reads as none.
    void GUIText_set_font(MonoObject* self, MonoObject* value)
    {
        // A null value is stored as instance ID 0, which stands for no font.
        if (GUIText* text = ResolveText(self))
            text->SetFont(
                PPtr<Font>::FromInstanceID(value != nullptr ? MonoLayouts::GetInstanceIDOfManagedObject(value) : 0));
    }

    // The text's own material, made on the first read from the one it draws with, so that a script's changes reach
    // this text alone. Null only when there is no material at all (no font and no built-in one): a copy of the
    // default diffuse material would draw no glyphs.
    MonoObject* GUIText_get_material(MonoObject* self)
    {
        GUIText* text = ResolveText(self);
        if (text == nullptr)
            return nullptr;
        // After a first read this is already the text's own material, so later reads start from
        // that one and not from the shared one.
        Material* shared = text->GetMaterial();
        // A text that reports no material falls back to the built-in font material, and the copy
        // made below is then a copy of that one.
        if (shared == nullptr)
            shared = ObjectCast<Material>(GetBuiltinResourceManager().GetResource(Material::kClassID, "Font.mat"));
        if (shared == nullptr)
            return nullptr;
        // The call may hand back the very material it was given. Only a different one has to be
        // stored, and storing it is what makes later draws and reads use the copy. Reading the
        // property can therefore change the text.
        Material* own = Material::InstantiateForOwner(shared, text);
        if (own != shared)
            text->SetMaterial(own);
        return ObjectToManagedWrapper(own);
    }

    // Replaces whatever the text held, including a copy made by GUIText_get_material. The given
    // material is set as it is, without a copy; the next read of the property starts from it.
    void GUIText_set_material(MonoObject* self, MonoObject* value)
    {
        if (GUIText* text = ResolveText(self))
            text->SetMaterial(ManagedWrapperToObjectOfClass<Material>(value));
    }

    // The result goes out through the pointer, and it is written only when the text resolves;
    // otherwise the raised exception is the answer.
    void GUIText_Internal_GetPixelOffset(MonoObject* self, Vector2f* offset)
    {
        if (GUIText* text = ResolveText(self))
            *offset = text->GetPixelOffset();
    }

    void GUIText_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* self, const Vector2f* offset)
    {
        // The offset is read only once the text is resolved.
        if (GUIText* text = ResolveText(self))
            text->SetPixelOffset(*offset);
    }

    // Anchor and alignment are 16-bit values: what a script gives is cut to its low 16 bits.
    int32_t GUIText_get_anchor(MonoObject* self)
    {
        GUIText* text = ResolveText(self);
        return text != nullptr ? text->GetAnchor() : 0;
    }

    // The cast keeps the low 16 bits without a range check: 2 is stored as 2, while 65537
    // (0x10001) is stored as 1.
    void GUIText_set_anchor(MonoObject* self, int32_t value)
    {
        if (GUIText* text = ResolveText(self))
            text->SetAnchor(static_cast<int16_t>(value));
    }

    int32_t GUIText_get_alignment(MonoObject* self)
    {
        GUIText* text = ResolveText(self);
        return text != nullptr ? text->GetAlignment() : 0;
    }

    // Cut in the same way as the anchor, so 65538 (0x10002) ends up as 2.
    void GUIText_set_alignment(MonoObject* self, int32_t value)
    {
        if (GUIText* text = ResolveText(self))
            text->SetAlignment(static_cast<int16_t>(value));
    }

    // [SECTION] GUILayer

    MonoObject* GUILayer_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position)
    {
        // Resolve is called directly, as no accessor template needs a named resolver for layers.
        // The position loses its z here just as in the element's hit test.
        GUILayer* layer = Resolve<GUILayer>(self);
        return layer != nullptr ? ObjectToManagedWrapper(layer->HitTest(Vector2f(position->x, position->y))) : nullptr;
    }
} // namespace

// Ties each managed method name to its native function. The strings have to match the managed
// declarations exactly, and so do the parameter and return types, because the name string carries
// no signature the compiler could compare.
void RegisterGUIElementsBindings()
{
    using InternalCalls::Register;
    using PropertyAccessors::Get;
    using PropertyAccessors::GetInto;
    using PropertyAccessors::Set;
    using PropertyAccessors::SetFrom;
    Register("FenraEngine.GUIElement::INTERNAL_CALL_HitTest", GUIElement_INTERNAL_CALL_HitTest);
    Register("FenraEngine.GUIElement::GetScreenRect", GUIElement_GetScreenRect);

    // GetInto and SetFrom serve the colour and the inset, which are structs. The texture has its
    // own functions, since an object has to be converted between wrapper and native pointer.
    Register("FenraEngine.GUITexture::INTERNAL_get_color", GetInto<ResolveTexture, &GUITexture::GetColor>);
    Register("FenraEngine.GUITexture::INTERNAL_set_color", SetFrom<ResolveTexture, &GUITexture::SetColor>);
    Register("FenraEngine.GUITexture::get_texture", GUITexture_get_texture);
    Register("FenraEngine.GUITexture::set_texture", GUITexture_set_texture);
    Register("FenraEngine.GUITexture::INTERNAL_get_pixelInset", GetInto<ResolveTexture, &GUITexture::GetPixelInset>);
    Register("FenraEngine.GUITexture::INTERNAL_set_pixelInset", SetFrom<ResolveTexture, &GUITexture::SetPixelInset>);

    Register("FenraEngine.GUIText::get_text", GUIText_get_text);
    Register("FenraEngine.GUIText::set_text", GUIText_set_text);
    Register("FenraEngine.GUIText::get_font", GUIText_get_font);
    Register("FenraEngine.GUIText::set_font", GUIText_set_font);
    Register("FenraEngine.GUIText::get_material", GUIText_get_material);
    Register("FenraEngine.GUIText::set_material", GUIText_set_material);
    Register("FenraEngine.GUIText::Internal_GetPixelOffset", GUIText_Internal_GetPixelOffset);
    Register("FenraEngine.GUIText::INTERNAL_CALL_Internal_SetPixelOffset",
             GUIText_INTERNAL_CALL_Internal_SetPixelOffset);
    Register("FenraEngine.GUIText::get_anchor", GUIText_get_anchor);
    Register("FenraEngine.GUIText::set_anchor", GUIText_set_anchor);
    Register("FenraEngine.GUIText::get_alignment", GUIText_get_alignment);
    Register("FenraEngine.GUIText::set_alignment", GUIText_set_alignment);
    // These settings are passed straight to the GUIText member functions. Anchor and alignment are
    // not among them because of their cut to 16 bits.
    Register("FenraEngine.GUIText::get_lineSpacing", Get<ResolveText, &GUIText::GetLineSpacing>);
    Register("FenraEngine.GUIText::set_lineSpacing", Set<ResolveText, &GUIText::SetLineSpacing>);
    Register("FenraEngine.GUIText::get_tabSize", Get<ResolveText, &GUIText::GetTabSize>);
    Register("FenraEngine.GUIText::set_tabSize", Set<ResolveText, &GUIText::SetTabSize>);
    Register("FenraEngine.GUIText::get_fontSize", Get<ResolveText, &GUIText::GetFontSize>);
    Register("FenraEngine.GUIText::set_fontSize", Set<ResolveText, &GUIText::SetFontSize>);
    Register("FenraEngine.GUIText::get_fontStyle", Get<ResolveText, &GUIText::GetFontStyle>);
    Register("FenraEngine.GUIText::set_fontStyle", Set<ResolveText, &GUIText::SetFontStyle>);

    Register("FenraEngine.GUILayer::INTERNAL_CALL_HitTest", GUILayer_INTERNAL_CALL_HitTest);
}
