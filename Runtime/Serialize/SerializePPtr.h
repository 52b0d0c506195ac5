#pragma once
// References as fields: PPtr and CachedPPtr are stored as ("m_FileID", "m_PathID") and typed "PPtr<" + the
// referenced class's name + ">". Reading stores the resolved instance ID (a CachedPPtr keeps it, low bit set,
// until its first dereference); remapping offers the instance ID to the functor and, when the pass writes back,
// stores the answer. A CachedPPtr that already holds a pointer is turned back into the object's instance ID.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

template <class Reference> struct ReferenceSerializeTraits
{
    static const char* GetTypeString() { return Reference::GetTypeString(); }
    template <class TransferFunction> static void Transfer(Reference& data, TransferFunction& transfer)
    {
        int32_t instanceID = data.GetInstanceID();
        transfer.TransferReference(instanceID);
        if constexpr (TransferFunction::IsReading())
            data.SetInstanceID(instanceID);
        else if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            if (transfer.IsWritingBack())
                data.SetInstanceID(instanceID);
        }
    }
    static constexpr bool kMightContainReference = true;
    static constexpr bool kIsOneByte = false;
    static constexpr uint64_t kMinimumBytes = 8;
};

template <class T> struct SerializeTraits<PPtr<T>> : ReferenceSerializeTraits<PPtr<T>>
{
};
template <class T> struct SerializeTraits<CachedPPtr<T>> : ReferenceSerializeTraits<CachedPPtr<T>>
{
};
