// Bindings of FenraEngine.GUIStyle (scripting-api/gui/GUIStyle.cs) and of the GUI's texture drawing
// (GUIControls.cs). A managed style holds its native GUIStyle in m_Ptr from Init until Cleanup; Apply copies the
// whole managed style into it, and every draw and measure works from that copy. A call that reaches a style
// whose record is gone raises the null-reference exception instead of touching freed memory. The finalizer's
// Cleanup runs on the runtime's finalizer thread, so the record is given back through the release queue.

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"

#include <cstdint>
#include <cstring>

namespace
{
    // [SECTION] The record a managed style holds

    void*& StyleSlot(MonoObject* self)
    {
        // Gives a reference into the managed object itself, so assigning to it changes what the
        // script side holds. The object must not be null, since it is read without a test, and its
        // native pointer has to sit where ManagedHandleObject expects it.
        return reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr;
    }

    // Takes a void pointer because the release queue is given this function together with an
    // untyped address. The cast back to GUIStyle is needed for the destructor to run, which a
    // delete through void* would not do.
    void DeleteStyle(void* style)
    {
        delete static_cast<GUIStyle*>(style);
    }

    /// The record behind a handle; raises the null-reference exception for none.
    GUIStyle* StyleOrRaise(void* handle)
    {
        // Only null is detected. Any other address is cast as it is, so a handle has to come from
        // a slot that GUIStyle_Init filled. After the raise null is still returned, and each
        // caller has to stop on it.
        if (handle == nullptr)
            RaiseNullReferenceExceptionFormat("The GUIStyle has no engine record (it was cleaned up)");
        return static_cast<GUIStyle*>(handle);
    }

    void GUIStyle_Init(MonoObject* self)
    {
        if (self == nullptr)
            return RaiseNullReferenceException();
        void*& slot = StyleSlot(self);
        // A second Init on the same object would otherwise lose the record of the first one, so
        // the old record is deleted before the slot gets the new address.
        if (slot != nullptr)
            DeleteStyle(slot);
        slot = new GUIStyle();
    }

    void GUIStyle_Cleanup(MonoObject* self)
    {
        // A missing object has nothing to release, so this is silent, where GUIStyle_Init raises
        // for the same input.
        if (self == nullptr)
            return;
        void*& slot = StyleSlot(self);
        void* style = slot;
        // The slot is emptied before the record is handed over. A second Cleanup then finds null
        // and queues nothing, so the record is not deleted twice, and a later Apply raises instead
        // of writing to it.
        slot = nullptr;
        // The queue gets the function and the address as a pair; from here on the record belongs
        // to the queue and must not be used.
        if (style != nullptr)
            ManagedReleaseQueue::ReleasePlainMemory(&DeleteStyle, style);
    }

    // [SECTION] Copying the managed style

    /// The managed fields Apply copies, found by name once for the class.
    struct ManagedStyleFields
    {
        // The key of the cache: the other members are valid for exactly this class, and null means
        // nothing has been looked up yet.
        MonoClass* styleClass = nullptr;
        // The index is the same as in GUIStyle's states array, so the order of the names in
        // FieldsOf decides which look lands in which state.
        MonoClassField* looks[GUIStyle::kStateCount] = {};
        // In the order border, padding, margin, overflow, which GUIStyle_Internal_ApplyToCache
        // relies on when it reads them by index.
        MonoClassField* insets[4] = {};
        MonoClassField* font = nullptr;
        MonoClassField* imagePosition = nullptr;
        MonoClassField* alignment = nullptr;
        MonoClassField* wordWrap = nullptr;
        MonoClassField* clipping = nullptr;
        MonoClassField* contentOffset = nullptr;
        MonoClassField* clipOffset = nullptr;
        MonoClassField* fixedWidth = nullptr;
        MonoClassField* fixedHeight = nullptr;
        MonoClassField* fontSize = nullptr;
        MonoClassField* fontStyle = nullptr;
        // The class of one look, taken from the declared type of the first look field. Its two
        // fields below are used for all the looks, so these have to share that class.
        MonoClass* lookClass = nullptr;
        MonoClassField* background = nullptr;
        MonoClassField* textColor = nullptr;
        // The class of one inset object, taken from the border field and used for all four insets.
        MonoClass* insetsClass = nullptr;
        // In the order left, right, top, bottom, as ReadInsets reads them.
        MonoClassField* sides[4] = {};
    };

    // Looks the fields up on the first call and again whenever the class differs from the last
    // one. There is a single entry, so two style classes used in turn repeat the lookups at each
    // change, and the returned reference shows the new class after such a call. Use it before
    // calling again with another class.
    const ManagedStyleFields& FieldsOf(MonoClass* klass)
    {
        static ManagedStyleFields s_Fields;
        if (s_Fields.styleClass == klass)
            return s_Fields;
        // Filled as a fresh local and copied over the cache at the end, so no field pointer of the
        // previous class is left behind when a name is not found.
        ManagedStyleFields f;
        f.styleClass = klass;
        // The list has eight names, and the loop below runs to kStateCount, so that constant must
        // not grow past eight without new names here.
        static const char* const kLooks[] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                             "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            f.looks[i] = mono_class_get_field_from_name(klass, kLooks[i]);
        static const char* const kInsets[] = {"m_Border", "m_Padding", "m_Margin", "m_Overflow"};
        for (int i = 0; i < 4; ++i)
            f.insets[i] = mono_class_get_field_from_name(klass, kInsets[i]);
        f.font = mono_class_get_field_from_name(klass, "m_Font");
        f.imagePosition = mono_class_get_field_from_name(klass, "m_ImagePosition");
        f.alignment = mono_class_get_field_from_name(klass, "m_Alignment");
        f.wordWrap = mono_class_get_field_from_name(klass, "m_WordWrap");
        f.clipping = mono_class_get_field_from_name(klass, "m_Clipping");
        f.contentOffset = mono_class_get_field_from_name(klass, "m_ContentOffset");
        f.clipOffset = mono_class_get_field_from_name(klass, "m_ClipOffset");
        f.fixedWidth = mono_class_get_field_from_name(klass, "m_FixedWidth");
        f.fixedHeight = mono_class_get_field_from_name(klass, "m_FixedHeight");
        f.fontSize = mono_class_get_field_from_name(klass, "m_FontSize");
        f.fontStyle = mono_class_get_field_from_name(klass, "m_FontStyle");
        // Without the first look field there is no type to ask for its class. The look members
        // then stay null, and ReadField turns them into zero values.
        if (f.looks[0] != nullptr)
        {
            f.lookClass = mono_class_from_mono_type(mono_field_get_type(f.looks[0]));
            f.background = mono_class_get_field_from_name(f.lookClass, "m_Background");
            f.textColor = mono_class_get_field_from_name(f.lookClass, "m_TextColor");
        }
        // The same guard for the insets: without the border field the four sides stay null and
        // every side reads as 0.
        if (f.insets[0] != nullptr)
        {
            f.insetsClass = mono_class_from_mono_type(mono_field_get_type(f.insets[0]));
            static const char* const kSides[] = {"m_Left", "m_Right", "m_Top", "m_Bottom"};
            for (int i = 0; i < 4; ++i)
                f.sides[i] = mono_class_get_field_from_name(f.insetsClass, kSides[i]);
        }
        s_Fields = f;
        return s_Fields;
    }

    // Copies one managed field into a T. The runtime writes as many bytes as the field has, so T
    // must be at least as large as the field. A null object or a field that was not found gives a
    // zero-initialised value, which lets callers chain reads without a test of their own.
    template <class T> T ReadField(MonoObject* object, MonoClassField* field)
    {
        T value{};
        if (object != nullptr && field != nullptr)
            mono_field_get_value(object, field, &value);
        return value;
    }

    // Works from the ID in the managed object and does not resolve it, so a texture or font is not
    // fetched while a style is copied. Null becomes 0.
    int32_t InstanceIDOf(MonoObject* object)
    {
        return object != nullptr ? MonoLayouts::GetInstanceIDOfManagedObject(object) : 0;
    }

    // A null inset object needs no special case: each of the four reads gives 0, so the whole
    // offset is zero.
    RectOffset ReadInsets(const ManagedStyleFields& f, MonoObject* insets)
    {
        RectOffset offset;
        offset.left = ReadField<int32_t>(insets, f.sides[0]);
        offset.right = ReadField<int32_t>(insets, f.sides[1]);
        offset.top = ReadField<int32_t>(insets, f.sides[2]);
        offset.bottom = ReadField<int32_t>(insets, f.sides[3]);
        return offset;
    }

    // Overwrites each native member listed below on every call, so nothing of an earlier Apply
    // survives in them. The managed object is only read.
    void GUIStyle_Internal_ApplyToCache(MonoObject* managed)
    {
        if (managed == nullptr)
            return RaiseNullReferenceException();
        GUIStyle* style = StyleOrRaise(StyleSlot(managed));
        if (style == nullptr)
            return;
        const ManagedStyleFields& f = FieldsOf(mono_object_get_class(managed));
        // With m_Hover at index 1, its values land in states[1]. If that look is null, the inner
        // read gives null and the background ID becomes 0.
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
        {
            MonoObject* look = ReadField<MonoObject*>(managed, f.looks[i]);
            style->states[i].background.SetInstanceID(InstanceIDOf(ReadField<MonoObject*>(look, f.background)));
            // The missing look is tested here because a zeroed colour would have alpha 0 and make
            // the text invisible; opaque black is used instead.
            style->states[i].textColor =
                look != nullptr ? ReadField<ColorRGBAf>(look, f.textColor) : ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        }
        style->border = ReadInsets(f, ReadField<MonoObject*>(managed, f.insets[0]));
        style->padding = ReadInsets(f, ReadField<MonoObject*>(managed, f.insets[1]));
        style->margin = ReadInsets(f, ReadField<MonoObject*>(managed, f.insets[2]));
        style->overflow = ReadInsets(f, ReadField<MonoObject*>(managed, f.insets[3]));
        style->font.SetInstanceID(InstanceIDOf(ReadField<MonoObject*>(managed, f.font)));
        style->imagePosition = ReadField<int32_t>(managed, f.imagePosition);
        style->alignment = ReadField<int32_t>(managed, f.alignment);
        // The 16-bit value starts at zero, so a narrower managed field leaves the remaining bits
        // clear, and a nonzero value of either width counts as true.
        style->wordWrap = (ReadField<uint16_t>(managed, f.wordWrap) & 0xffff) != 0;
        style->clipping = ReadField<int32_t>(managed, f.clipping);
        style->contentOffset = ReadField<Vector2f>(managed, f.contentOffset);
        style->clipOffset = ReadField<Vector2f>(managed, f.clipOffset);
        style->fixedWidth = ReadField<float>(managed, f.fixedWidth);
        style->fixedHeight = ReadField<float>(managed, f.fixedHeight);
        style->fontSize = ReadField<int32_t>(managed, f.fontSize);
        style->fontStyle = ReadField<int32_t>(managed, f.fontStyle);
    }

    // [SECTION] Drawing and measuring

    /// A managed text borrowed in place for the length of one call; null reads as the empty text.
    struct BorrowedText
    {
        // The characters are not copied: the view points into the managed string, so neither it
        // nor a pointer to it may be kept after the call. The length comes from the runtime and
        // counts UTF-16 units, so a character outside the basic plane counts as 2.
        explicit BorrowedText(MonoString* managed)
            : text(managed != nullptr ? reinterpret_cast<const uint16_t*>(mono_string_chars(managed)) : nullptr,
                   managed != nullptr ? mono_string_length(managed) : 0)
        {
        }
        UTF16String text;
    };

    // An object that is not a Texture gives null through the dynamic_cast and is then treated like
    // having no image, without an exception.
    Texture* TextureOf(MonoObject* image)
    {
        return image != nullptr ? dynamic_cast<Texture*>(ManagedWrapperToObject(image)) : nullptr;
    }

    // Read directly through the pointer the managed call passes, so the order and types of the
    // members have to match the managed struct exactly.
    struct DrawArguments
    {
        MonoString* text;
        MonoObject* image;
        void* style;
        Rectf position;
    };

    // The members are ordered differently from DrawArguments: with 8-byte pointers the style is at
    // offset 0 here and at 16 there, while the position starts at 24 in both. Neither struct can
    // stand in for the other.
    struct DrawWithTextSelectionArguments
    {
        void* style;
        MonoString* text;
        MonoObject* image;
        Rectf position;
        int32_t first;
        int32_t last;
        ColorRGBAf cursorColor;
        ColorRGBAf selectionColor;
    };

    void GUIStyle_Internal_Draw(const DrawArguments* arguments, ScriptingBool isHover, ScriptingBool isActive,
                                ScriptingBool on, ScriptingBool hasKeyboardFocus)
    {
        const GUIStyle* style = StyleOrRaise(arguments->style);
        if (style == nullptr)
            return;
        // The content below holds the address of this text, so the text has to be a named local
        // that outlives the draw.
        BorrowedText text(arguments->text);
        const GUIContent content{&text.text, TextureOf(arguments->image)};
        style->Draw(arguments->position, content, isHover != 0, isActive != 0, on != 0, hasKeyboardFocus != 0);
    }

    void GUIStyle_Internal_DrawWithTextSelection(const DrawWithTextSelectionArguments* arguments, ScriptingBool isHover,
                                                 ScriptingBool isActive, ScriptingBool on,
                                                 ScriptingBool hasKeyboardFocus, ScriptingBool asComposition)
    {
        const GUIStyle* style = StyleOrRaise(arguments->style);
        if (style == nullptr)
            return;
        BorrowedText text(arguments->text);
        const GUIContent content{&text.text, TextureOf(arguments->image)};
        // The range first to last is passed on as the script gave it, without ordering or
        // clamping; the same goes for the two colours.
        style->DrawWithTextSelection(arguments->position, content, isHover != 0, isActive != 0, on != 0,
                                     hasKeyboardFocus != 0, asComposition != 0, arguments->first, arguments->last,
                                     arguments->cursorColor, arguments->selectionColor);
    }

    void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void* handle, const Rectf* position, MonoString* managedText,
                                                    MonoObject* image, int32_t index, const ColorRGBAf* color)
    {
        const GUIStyle* style = StyleOrRaise(handle);
        if (style == nullptr)
            return;
        BorrowedText text(managedText);
        // The temporary content lives until the end of this statement, and the text it points to
        // until the end of the function, so both cover the call.
        style->DrawCursor(*position, GUIContent{&text.text, TextureOf(image)}, index, *color);
    }

    // The size is written only when there is a record. Otherwise the raised exception is the
    // result, and the caller's variable stays as it was.
    void GUIStyle_Internal_CalcSize(void* handle, MonoString* managedText, MonoObject* image, Vector2f* size)
    {
        const GUIStyle* style = StyleOrRaise(handle);
        if (style == nullptr)
            return;
        BorrowedText text(managedText);
        *size = style->CalcSize(GUIContent{&text.text, TextureOf(image)});
    }

    // The height depends on the width it is asked for, which is handed to the style unchanged. The
    // 0 returned without a record only fills the return value.
    float GUIStyle_Internal_CalcHeight(void* handle, MonoString* managedText, MonoObject* image, float width)
    {
        const GUIStyle* style = StyleOrRaise(handle);
        if (style == nullptr)
            return 0.0f;
        BorrowedText text(managedText);
        return style->CalcHeight(GUIContent{&text.text, TextureOf(image)}, width);
    }

    void GUIStyle_Internal_CalcMinMaxWidth(void* handle, MonoString* managedText, MonoObject* image, float* minWidth,
                                           float* maxWidth)
    {
        const GUIStyle* style = StyleOrRaise(handle);
        if (style == nullptr)
            return;
        BorrowedText text(managedText);
        // The two pointers are dereferenced into references, so the style writes both widths
        // directly into the caller's variables; neither may be null.
        style->CalcMinMaxWidth(GUIContent{&text.text, TextureOf(image)}, *minWidth, *maxWidth);
    }

    // Maps a string index to a pixel position, the reverse of
    // GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex. Both need the same rectangle, text and
    // image for their answers to agree.
    void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* handle, const Rectf* position,
                                                                MonoString* managedText, MonoObject* image,
                                                                int32_t index, Vector2f* result)
    {
        const GUIStyle* style = StyleOrRaise(handle);
        if (style == nullptr)
            return;
        BorrowedText text(managedText);
        *result = style->GetCursorPixelPosition(*position, GUIContent{&text.text, TextureOf(image)}, index);
    }

    int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* handle, const Rectf* position,
                                                                 MonoString* managedText, MonoObject* image,
                                                                 const Vector2f* point)
    {
        const GUIStyle* style = StyleOrRaise(handle);
        // Here 0 is also an ordinary index, so only the raised exception tells a missing record
        // from a hit at the start of the text.
        if (style == nullptr)
            return 0;
        BorrowedText text(managedText);
        return style->GetCursorStringIndex(*position, GUIContent{&text.text, TextureOf(image)}, *point);
    }

    float GUIStyle_Internal_GetLineHeight(void* handle)
    {
        const GUIStyle* style = StyleOrRaise(handle);
        return style != nullptr ? style->GetLineHeight() : 0.0f;
    }

    float GUIStyle_Internal_GetCursorFlashOffset()
    {
        const GUIManager* gui = GetGUIManagerPtr();
        // This call takes no style, and a missing GUI manager is no error: the offset is then 0
        // and nothing is raised.
        return gui != nullptr ? gui->GetCursorFlashOffset() : 0.0f;
    }

    void GUIStyle_SetDefaultFont(MonoObject* font)
    {
        // Calls a static function, so the font is set for GUIStyle as a whole and not for one
        // record.
        GUIStyle::SetDefaultFont(ManagedWrapperToObjectOfClass<Font>(font));
    }

    // [SECTION] Textures

    struct DrawTextureArguments
    {
        // The layout has to match the managed struct, padding included. With 8-byte pointers,
        // 16-byte rectangles and a 4-byte colour, the colour ends at offset 60, and the material
        // starts at 64 because of its alignment.
        Rectf screenRect;
        MonoObject* texture;
        Rectf sourceRect;
        int32_t leftBorder;
        int32_t rightBorder;
        int32_t topBorder;
        int32_t bottomBorder;
        ColorRGBA32 color;
        MonoObject* material;
    };

    void GUI_Internal_DrawTexture(const DrawTextureArguments* arguments)
    {
        Texture* texture = TextureOf(arguments->texture);
        // A missing texture simply draws nothing. The material has no such test and is passed on
        // as whatever it resolves to.
        if (texture == nullptr)
            return;
        DrawGUITexture(arguments->screenRect, texture, arguments->sourceRect, arguments->leftBorder,
                       arguments->rightBorder, arguments->topBorder, arguments->bottomBorder, arguments->color,
                       ManagedWrapperToObjectOfClass<Material>(arguments->material));
    }
} // namespace

// Functions that take a void pointer first are given the style's record address by the managed
// side, while those with a MonoObject get the wrapper and read the slot themselves. The managed
// declaration has to change together with either kind.
void RegisterGUIStyleBindings()
{
    InternalCalls::Register("FenraEngine.GUIStyle::Init", GUIStyle_Init);
    InternalCalls::Register("FenraEngine.GUIStyle::Cleanup", GUIStyle_Cleanup);
    InternalCalls::Register("FenraEngine.GUIStyle::Internal_ApplyToCache", GUIStyle_Internal_ApplyToCache);
    InternalCalls::Register("FenraEngine.GUIStyle::Internal_Draw", GUIStyle_Internal_Draw);
    InternalCalls::Register("FenraEngine.GUIStyle::Internal_DrawWithTextSelection",
                            GUIStyle_Internal_DrawWithTextSelection);
    InternalCalls::Register("FenraEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor",
                            GUIStyle_INTERNAL_CALL_Internal_DrawCursor);
    InternalCalls::Register("FenraEngine.GUIStyle::Internal_CalcSize", GUIStyle_Internal_CalcSize);
    InternalCalls::Register("FenraEngine.GUIStyle::Internal_CalcHeight", GUIStyle_Internal_CalcHeight);
    InternalCalls::Register("FenraEngine.GUIStyle::Internal_CalcMinMaxWidth", GUIStyle_Internal_CalcMinMaxWidth);
    InternalCalls::Register("FenraEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
                            GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition);
    InternalCalls::Register("FenraEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",
                            GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex);
    InternalCalls::Register("FenraEngine.GUIStyle::Internal_GetLineHeight", GUIStyle_Internal_GetLineHeight);
    InternalCalls::Register("FenraEngine.GUIStyle::Internal_GetCursorFlashOffset",
                            GUIStyle_Internal_GetCursorFlashOffset);
    InternalCalls::Register("FenraEngine.GUIStyle::SetDefaultFont", GUIStyle_SetDefaultFont);
    InternalCalls::Register("FenraEngine.GUI::Internal_DrawTexture", GUI_Internal_DrawTexture);
}
