// Bindings of FenraEngine.Caching (scripting-api/platform/Caching.cs): the download cache's settings and queries.

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    // Answers the script's questions about the download cache by passing them to the one
    // CachingManager and converting the results to managed types. Nearly all of it is a direct
    // call; the exception is the cache index, which is built as an array of managed records. Space
    // is offered in a 64-bit and a 32-bit form taken from the same two manager calls. The
    // functions keep no state of their own.
    MonoArray* Caching_get_index()
    {
        // The record's class comes from the scripting manager. If the manager or the class is
        // absent the script gets null, with no exception raised.
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().cacheIndex : nullptr;
        if (klass == nullptr)
            return nullptr;
        const auto& caches = GetCachingManager().GetCacheIndex();
        MonoArray* index = CreateScriptingArray(klass, caches.size());
        for (size_t i = 0; i < caches.size(); ++i)
        {
            // The records lie inside the array itself, so the address is the array's start plus i
            // times the record size. The native struct must therefore have the same size and
            // layout as the managed one, or each record after the first would land in the wrong
            // place.
            auto* record = reinterpret_cast<MonoLayouts::ScriptingCacheIndex*>(
                mono_array_addr_with_size(index, sizeof(MonoLayouts::ScriptingCacheIndex), i));
            // The record holds a reference: it is stored through the collector's barrier.
            mono_gc_wbarrier_generic_store(&record->name,
                                           reinterpret_cast<MonoObject*>(MonoStringNewFromStd(caches[i]->GetName())));
            // The record keeps 32 bits of each.
            record->bytesUsed = static_cast<int32_t>(caches[i]->GetSpaceUsed());
            record->expires = static_cast<int32_t>(caches[i]->GetExpirationTime());
        }
        return index;
    }

    int64_t Caching_get_spaceFree()
    {
        return GetCachingManager().GetSpaceFree();
    }

    // The 32-bit form of spaceFree. Just the low 32 bits survive the cast, so 5368709120 free
    // bytes read as 1073741824; the 64-bit property gives the full number.
    int32_t Caching_get_spaceAvailable()
    {
        return static_cast<int32_t>(GetCachingManager().GetSpaceFree());
    }

    int64_t Caching_get_spaceOccupied()
    {
        return GetCachingManager().GetSpaceOccupied();
    }

    // Narrowed in the same way from spaceOccupied: 2147483648 bytes read as -2147483648, so a
    // negative result means a large cache and not an error.
    int32_t Caching_get_spaceUsed()
    {
        return static_cast<int32_t>(GetCachingManager().GetSpaceOccupied());
    }

    int64_t Caching_get_maximumAvailableDiskSpace()
    {
        return GetCachingManager().GetMaximumAvailableDiskSpace();
    }

    // The limit is passed on in full 64 bits and unchecked, so a zero or negative one reaches the
    // manager as given.
    void Caching_set_maximumAvailableDiskSpace(int64_t bytes)
    {
        GetCachingManager().SetMaximumAvailableDiskSpace(bytes);
    }

    int32_t Caching_get_expirationDelay()
    {
        return GetCachingManager().GetCacheExpirationDelay();
    }

    void Caching_set_expirationDelay(int32_t seconds)
    {
        GetCachingManager().SetCacheExpirationDelay(seconds);
    }

    ScriptingBool Caching_get_enabled()
    {
        return GetCachingManager().GetEnabled() ? 1 : 0;
    }

    // Any nonzero value enables the cache, and the manager receives a proper bool.
    void Caching_set_enabled(ScriptingBool enabled)
    {
        GetCachingManager().SetEnabled(enabled != 0);
    }

    ScriptingBool Caching_get_ready()
    {
        return GetCachingManager().IsReady() ? 1 : 0;
    }

    // Takes no name, unlike CleanNamedCache below, and reports the manager's own result as 1 or 0.
    ScriptingBool Caching_CleanCache()
    {
        return GetCachingManager().ClearNamedCache() ? 1 : 0;
    }

    // The name is converted and handed on without a check here, so the manager decides what counts
    // as a valid folder.
    ScriptingBool Caching_CleanNamedCache(MonoString* name)
    {
        return GetCachingManager().DeleteCacheFolder(MonoStringToStd(name)) ? 1 : 0;
    }

    // Single entries are not deleted, and an entry's version is not read back.
    ScriptingBool Caching_DeleteFromCache(MonoString*)
    {
        return 0;
    }

    // The answer is the same for each URL, so -1 does not mean that the file is missing from the
    // cache; IsVersionCached is the call that really asks.
    int32_t Caching_GetVersionFromCache(MonoString*)
    {
        return -1;
    }

    // An entry is identified by URL and version together, so the same URL with another version is
    // a separate question.
    ScriptingBool Caching_IsVersionCached(MonoString* url, int32_t version)
    {
        return GetCachingManager().IsVersionCached(MonoStringToStd(url), version) ? 1 : 0;
    }

    // Uses the same URL and version pair as IsVersionCached, and the result tells whether the
    // manager accepted the mark.
    ScriptingBool Caching_MarkAsUsed(MonoString* url, int32_t version)
    {
        return GetCachingManager().MarkCacheEntryUsed(MonoStringToStd(url), version) ? 1 : 0;
    }
} // namespace

void RegisterCachingBindings()
{
    // Each name needs the signature its script declaration states. The 32-bit and 64-bit space
    // properties sit side by side here, so a swapped function would still compile and give scripts
    // wrong numbers.
    InternalCalls::Register("FenraEngine.Caching::get_index", Caching_get_index);
    InternalCalls::Register("FenraEngine.Caching::get_spaceFree", Caching_get_spaceFree);
    InternalCalls::Register("FenraEngine.Caching::get_spaceAvailable", Caching_get_spaceAvailable);
    InternalCalls::Register("FenraEngine.Caching::get_spaceOccupied", Caching_get_spaceOccupied);
    InternalCalls::Register("FenraEngine.Caching::get_spaceUsed", Caching_get_spaceUsed);
    InternalCalls::Register("FenraEngine.Caching::get_maximumAvailableDiskSpace",
                            Caching_get_maximumAvailableDiskSpace);
    InternalCalls::Register("FenraEngine.Caching::set_maximumAvailableDiskSpace",
                            Caching_set_maximumAvailableDiskSpace);
    InternalCalls::Register("FenraEngine.Caching::get_expirationDelay", Caching_get_expirationDelay);
    InternalCalls::Register("FenraEngine.Caching::set_expirationDelay", Caching_set_expirationDelay);
    InternalCalls::Register("FenraEngine.Caching::get_enabled", Caching_get_enabled);
    InternalCalls::Register("FenraEngine.Caching::set_enabled", Caching_set_enabled);
    InternalCalls::Register("FenraEngine.Caching::get_ready", Caching_get_ready);
    InternalCalls::Register("FenraEngine.Caching::CleanCache", Caching_CleanCache);
    InternalCalls::Register("FenraEngine.Caching::CleanNamedCache", Caching_CleanNamedCache);
    InternalCalls::Register("FenraEngine.Caching::DeleteFromCache", Caching_DeleteFromCache);
    InternalCalls::Register("FenraEngine.Caching::GetVersionFromCache", Caching_GetVersionFromCache);
    InternalCalls::Register("FenraEngine.Caching::IsVersionCached", Caching_IsVersionCached);
    InternalCalls::Register("FenraEngine.Caching::MarkAsUsed", Caching_MarkAsUsed);
}
