/*
 * Lets a script pack its own state for a network view. The installed serializer checks that the
 * script can run, wraps the caller's packer in a new managed stream, invokes the script's method
 * with that stream and the message info, and unbinds the stream again. Its result tells the caller
 * whether the packer holds written data.
 */
#include "Runtime/Mono/ScriptNetworkState.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"

#include <cstdint>

namespace
{
    /// FenraEngine.NetworkMessageInfo as the runtime lays it out: a double, a player index, a view ID.
    struct ManagedNetworkMessageInfo
    {
        double timestamp;
        int32_t sender;
        uint32_t levelPrefix;
        uint32_t id;
        uint32_t type;
    };
    // The invoke gets this struct as raw memory, so its size must match the managed one: 8 + 4 * 4
    // = 24 bytes, with no padding.
    static_assert(sizeof(ManagedNetworkMessageInfo) == 24);

    bool SerializeScriptNetworkState(Fenra::Component& observed, BitStreamPacker& packer,
                                     const NetworkMessageInfo& info)
    {
        MonoBehaviour& script = static_cast<MonoBehaviour&>(observed);
        MonoManager* manager = GetMonoManagerPtr();
        MonoObject* instance = script.GetInstance();
        MonoMethod* method = script.GetMethod(ScriptMethodIndex::OnSerializeNetworkView);
        if (manager == nullptr || instance == nullptr || method == nullptr || !script.IsActive() ||
            !script.GetEnabled())
            return false;
        MonoClass* streamClass = manager->GetCommonClasses().bitStream;
        if (streamClass == nullptr)
            return false;
        MonoObject* stream = mono_object_new(mono_domain_get(), streamClass);
        if (stream == nullptr)
            return false;
        void*& bound = reinterpret_cast<MonoLayouts::ManagedHandleObject*>(stream)->nativePtr;
        bound = &packer;
        ManagedNetworkMessageInfo managedInfo{info.timestamp, info.sender, info.viewID.levelPrefix, info.viewID.id,
                                              info.viewID.type};
        // mono_runtime_invoke takes a reference argument as the object itself and a value type as
        // a pointer to its data, hence the address only for the info.
        void* arguments[2] = {stream, &managedInfo};
        MonoObject* exception = nullptr;
        // With an exception slot passed, a managed throw comes back here as an object, so the
        // unbinding below still runs.
        mono_runtime_invoke(method, instance, arguments, &exception);
        // A script that keeps the stream must not reach a packer that is gone.
        bound = nullptr;
        if (exception != nullptr)
            LogManagedException(exception, script.GetInstanceID(), "");
        // After an exception, too, whatever the script wrote before it threw counts.
        return packer.HasWrittenData();
    }
} // namespace

void InstallScriptNetworkState()
{
    SetObservedStateSerializer(MonoBehaviour::kClassID, &SerializeScriptNetworkState);
}
