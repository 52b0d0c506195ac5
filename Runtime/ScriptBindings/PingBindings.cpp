// Bindings of FenraEngine.Ping (scripting-api/network/Ping.cs). The handle holds one reference on the native ping
// record; the network manager's ping thread holds another while the echo runs. The record guards itself, so the
// finalizer thread may give its reference back directly. An emptied handle answers not done, time -1 and "".

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdint>
#include <string>

namespace
{
    using NetworkUtility::Ping;

    void*& RecordSlot(MonoObject* self)
    {
        return reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr;
    }

    Ping* RecordOf(MonoObject* self)
    {
        return self != nullptr ? static_cast<Ping*>(RecordSlot(self)) : nullptr;
    }

    void Ping_CTOR(MonoObject* self, MonoString* address)
    {
        Ping* ping = new Ping(MonoStringToStd(address));
        RecordSlot(self) = ping;
        if (NetworkManager* manager = GetNetworkManagerIfExists())
            manager->StartPing(ping);
    }

    void Ping_DestroyPing(MonoObject* self)
    {
        Ping* ping = RecordOf(self);
        if (ping == nullptr)
            return;
        RecordSlot(self) = nullptr;
        ping->Release();
    }

    ScriptingBool Ping_get_isDone(MonoObject* self)
    {
        Ping* ping = RecordOf(self);
        return ping != nullptr && ping->GetIsDone() ? 1 : 0;
    }

    int32_t Ping_get_time(MonoObject* self)
    {
        Ping* ping = RecordOf(self);
        return ping != nullptr ? ping->GetTime() : -1;
    }

    MonoString* Ping_get_ip(MonoObject* self)
    {
        Ping* ping = RecordOf(self);
        return MonoStringNewFromStd(ping != nullptr ? ping->GetIP() : std::string());
    }
} // namespace

void RegisterPingBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.Ping::.ctor", Ping_CTOR);
    Register("FenraEngine.Ping::DestroyPing", Ping_DestroyPing);
    Register("FenraEngine.Ping::get_isDone", Ping_get_isDone);
    Register("FenraEngine.Ping::get_time", Ping_get_time);
    Register("FenraEngine.Ping::get_ip", Ping_get_ip);
}
