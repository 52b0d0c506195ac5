// Bindings of FenraEngine.MaterialPropertyBlock (scripting-api/rendering/MaterialPropertyBlock.cs). The members act
// on the native block the handle keeps, not on an engine object. A block that is full drops the value: the managed
// interface reports nothing for it.

#include "Runtime/Math/Color.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/ScriptBindings/ScriptPropertyBlock.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstdint>

namespace
{
    /// The handle's live block; a null handle, or one whose block was given back, raises the null-reference
    /// exception and gives null.
    MaterialPropertyBlock* LiveBlockOf(MonoObject* self)
    {
        ScriptPropertyBlock* block = ScriptPropertyBlockOfHandle(self);
        if (block == nullptr)
        {
            RaiseNullReferenceException();
            return nullptr;
        }
        return &block->values;
    }

    FastPropertyName NameOf(int32_t nameID)
    {
        return FastPropertyName::FromIndex(nameID);
    }

    void MaterialPropertyBlock_InitBlock(MonoObject* self)
    {
        if (self == nullptr)
            return;
        auto* block = new ScriptPropertyBlock();
        block->Retain();
        reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr = block;
    }

    // From the finalizer this runs on the runtime's finalizer thread; the block's own lock covers that.
    void MaterialPropertyBlock_DestroyBlock(MonoObject* self)
    {
        ScriptPropertyBlock* block = ScriptPropertyBlockOfHandle(self);
        if (block == nullptr)
            return;
        reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr = nullptr;
        block->Release();
    }

    void MaterialPropertyBlock_Clear(MonoObject* self)
    {
        if (MaterialPropertyBlock* block = LiveBlockOf(self))
            block->Clear();
    }

    void MaterialPropertyBlock_AddFloat(MonoObject* self, int32_t nameID, float value)
    {
        if (MaterialPropertyBlock* block = LiveBlockOf(self))
            block->AddFloat(NameOf(nameID), value);
    }

    void MaterialPropertyBlock_INTERNAL_CALL_AddVector(MonoObject* self, int32_t nameID, const Vector4f* value)
    {
        if (MaterialPropertyBlock* block = LiveBlockOf(self))
            block->AddVector(NameOf(nameID), *value);
    }

    // A colour is the vector of its four channels.
    void MaterialPropertyBlock_INTERNAL_CALL_AddColor(MonoObject* self, int32_t nameID, const ColorRGBAf* value)
    {
        if (MaterialPropertyBlock* block = LiveBlockOf(self))
            block->AddVector(NameOf(nameID), Vector4f(value->r, value->g, value->b, value->a));
    }

    void MaterialPropertyBlock_INTERNAL_CALL_AddMatrix(MonoObject* self, int32_t nameID, const Matrix4x4f* value)
    {
        if (MaterialPropertyBlock* block = LiveBlockOf(self))
            block->AddMatrix(NameOf(nameID), *value);
    }
} // namespace

void RegisterMaterialPropertyBlockBindings()
{
    InternalCalls::Register("FenraEngine.MaterialPropertyBlock::InitBlock", MaterialPropertyBlock_InitBlock);
    InternalCalls::Register("FenraEngine.MaterialPropertyBlock::DestroyBlock", MaterialPropertyBlock_DestroyBlock);
    InternalCalls::Register("FenraEngine.MaterialPropertyBlock::Clear", MaterialPropertyBlock_Clear);
    InternalCalls::Register("FenraEngine.MaterialPropertyBlock::AddFloat", MaterialPropertyBlock_AddFloat);
    InternalCalls::Register("FenraEngine.MaterialPropertyBlock::INTERNAL_CALL_AddVector",
                            MaterialPropertyBlock_INTERNAL_CALL_AddVector);
    InternalCalls::Register("FenraEngine.MaterialPropertyBlock::INTERNAL_CALL_AddColor",
                            MaterialPropertyBlock_INTERNAL_CALL_AddColor);
    InternalCalls::Register("FenraEngine.MaterialPropertyBlock::INTERNAL_CALL_AddMatrix",
                            MaterialPropertyBlock_INTERNAL_CALL_AddMatrix);
}
