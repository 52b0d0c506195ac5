// MonoBehaviour's transfer entries: the engine fields, then the fields of the managed instance.

#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Serialize/SerializeObject.h"

namespace
{
    /// The script reference is kept by the engine and never replaced by a vector-map remap.
    constexpr uint32_t kScriptMetaFlags = 0x22;
    constexpr uint32_t kNameMetaFlags = 0x1;

    /// The script asset a stored reference names.
    MonoScript* FindScript(int32_t instanceID, bool onLoadingThread)
    {
        Object* object = FindObjectForTransfer(instanceID, onLoadingThread);
        // An object of another kind gives null, so a reference that does not name a MonoScript
        // reaches SetScript as no script.
        return Object::IsKindOf(object, MonoScript::kClassID) ? static_cast<MonoScript*>(object) : nullptr;
    }
} // namespace

// The branch is picked at compile time from the transfer type. Reading and writing must visit the
// script, the name and the alignment in the same order, because the binary data is positional.
template <class TransferFunction> void MonoBehaviour::TransferEngineFields(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // Read into a local, so m_Script changes only through SetScript, which rebuilds the
        // instance and rejoins the update lists along with it.
        PPtr<MonoScript> script;
        transfer.Transfer(script, "m_Script", kScriptMetaFlags);
        transfer.Transfer(m_Name, "m_Name", kNameMetaFlags);
        transfer.Align();
        // May make the instance (constructor and field initialisers run) or drop it; the fields come after.
        SetScript(FindScript(script.GetInstanceID(), (transfer.GetFlags() & TransferFlag::LoadingThread) != 0));
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The transfer works on a copy. A pass that only visits references leaves the behaviour
        // untouched, while one that writes back goes through SetScript and so rebuilds the
        // instance.
        PPtr<MonoScript> script = m_Script;
        transfer.Transfer(script, "m_Script", kScriptMetaFlags);
        if (transfer.IsWritingBack())
            SetScript(FindScript(script.GetInstanceID(), false));
    }
    else
    {
        transfer.Transfer(m_Script, "m_Script", kScriptMetaFlags);
        transfer.Transfer(m_Name, "m_Name", kNameMetaFlags);
        transfer.Align();
    }
}

template <class TransferFunction> void MonoBehaviour::TransferScriptInstance(TransferFunction& transfer)
{
    // Fetched here, after the engine fields, because SetScript may just have replaced or dropped
    // the instance. Without a live one, no script fields are transferred.
    MonoObject* instance = GetInstance();
    MonoManager* manager = GetMonoManagerPtr();
    if (!IsAlive(instance) || manager == nullptr)
        return;
    const ScriptTransferContext context =
        MakeScriptTransferContext(instance, mono_object_get_class(instance), manager->GetCommonClasses(), 0);
    TransferScriptFields(context, transfer);
}

void MonoBehaviour::TransferTypeTree(TypeTreeTransfer& transfer)
{
    // Both parts sit between begin and end, so the script's fields become children of the same
    // root node as the engine's.
    transfer.BeginTransfer("Base", "MonoBehaviour", this, 0);
    TransferEngineFields(transfer);
    TransferScriptInstance(transfer);
    transfer.EndTransfer();
}

void MonoBehaviour::TransferWrite(BinaryWriteTransfer& transfer)
{
    TransferEngineFields(transfer);
    TransferScriptInstance(transfer);
}

void MonoBehaviour::TransferRead(BinaryReadTransfer& transfer)
{
    TransferEngineFields(transfer);
    TransferScriptInstance(transfer);
}

void MonoBehaviour::TransferRemap(ReferenceRemapTransfer& transfer)
{
    TransferEngineFields(transfer);
    TransferScriptInstance(transfer);
}
