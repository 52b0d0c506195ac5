/*
 * Creates, finds and releases the managed wrapper of a native ID list, with the garbage collector
 * handle stored in the list as the only link from native to managed. A request returns the
 * handle's target when there is one; otherwise a stale handle is freed and a new wrapper is
 * constructed. Handle 0 means that no wrapper exists.
 */
#include "Runtime/Mono/ManagedIDList.h"

#include "Runtime/GUI/GUIState.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    MonoObject* HandleTarget(uint32_t handle)
    {
        return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
    }

    MonoObject* CreateWrapper(IDList& list, MonoClass* klass)
    {
        if (klass == nullptr)
            return nullptr;
        MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 1);
        MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
        if (wrapper == nullptr || constructor == nullptr)
            return nullptr;
        // The constructor takes the address by value, and Mono expects a pointer to such a value,
        // so args points at this local.
        void* address = &list;
        void* args[] = {&address};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, wrapper, args, &exception);
        if (exception != nullptr)
            return nullptr;
        // Stored only after the constructor succeeded, so a failed attempt leaves handle 0 and the
        // next request tries again.
        list.SetManagedHandle(mono_gchandle_new(wrapper, 0));
        return wrapper;
    }
} // namespace

MonoObject* GetManagedIDList(IDList& list, MonoClass* wrapperClass, const char* ownerName, const char* className)
{
    if (MonoObject* wrapper = HandleTarget(list.GetManagedHandle()))
        return wrapper;
    if (list.GetManagedHandle() != 0)
    {
        FENRA_LOG(FormatString("GUI ID List is invalid. Recreating GUI ID List: %s class: %s", ownerName, className));
        mono_gchandle_free(list.GetManagedHandle());
        list.SetManagedHandle(0);
    }
    return CreateWrapper(list, wrapperClass);
}

void ReleaseManagedIDList(IDList& list)
{
    const uint32_t handle = list.GetManagedHandle();
    if (handle == 0)
        return;
    if (MonoObject* wrapper = HandleTarget(handle))
        reinterpret_cast<MonoLayouts::ManagedHandleObject*>(wrapper)->nativePtr = nullptr;
    mono_gchandle_free(handle);
    list.SetManagedHandle(0);
}
