#include "PlatformDependent/Linux/CurlLibrary.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace
{
    // The name every libcurl since 7.16 carries.
    const char* const kLibraryName = "libcurl.so.4";

    std::atomic<const CurlLibrary*> s_Opened{nullptr};

    template <typename Function> bool Bind(void* handle, const char* name, Function& function, std::string& missing)
    {
        function = reinterpret_cast<Function>(dlsym(handle, name));
        if (function == nullptr && missing.empty())
            missing = name;
        return function != nullptr;
    }

    const CurlLibrary* Open()
    {
        // Local, so its symbols do not join the ones every later library load searches.
        void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            const char* reason = dlerror();
            FENRA_ERROR(
                FormatString("WWW: could not load %s: %s", kLibraryName, reason != nullptr ? reason : "unknown"));
            return nullptr;
        }
        static CurlLibrary s_Library;
        CurlLibrary& curl = s_Library;
        std::string missing;
        Bind(handle, "curl_global_init", curl.globalInit, missing);
        Bind(handle, "curl_free", curl.free, missing);
        Bind(handle, "curl_easy_init", curl.easyInit, missing);
        Bind(handle, "curl_easy_setopt", curl.easySetopt, missing);
        Bind(handle, "curl_easy_getinfo", curl.easyGetinfo, missing);
        Bind(handle, "curl_easy_cleanup", curl.easyCleanup, missing);
        Bind(handle, "curl_easy_strerror", curl.easyStrerror, missing);
        Bind(handle, "curl_multi_init", curl.multiInit, missing);
        Bind(handle, "curl_multi_add_handle", curl.multiAddHandle, missing);
        Bind(handle, "curl_multi_remove_handle", curl.multiRemoveHandle, missing);
        Bind(handle, "curl_multi_perform", curl.multiPerform, missing);
        Bind(handle, "curl_multi_poll", curl.multiPoll, missing);
        Bind(handle, "curl_multi_info_read", curl.multiInfoRead, missing);
        Bind(handle, "curl_multi_strerror", curl.multiStrerror, missing);
        Bind(handle, "curl_slist_append", curl.slistAppend, missing);
        Bind(handle, "curl_slist_free_all", curl.slistFreeAll, missing);
        Bind(handle, "curl_url", curl.url, missing);
        Bind(handle, "curl_url_set", curl.urlSet, missing);
        Bind(handle, "curl_url_get", curl.urlGet, missing);
        Bind(handle, "curl_url_cleanup", curl.urlCleanup, missing);
        Bind(handle, "curl_url_strerror", curl.urlStrerror, missing);
        if (!missing.empty())
        {
            FENRA_ERROR(FormatString("WWW: %s has no %s", kLibraryName, missing.c_str()));
            dlclose(handle);
            return nullptr;
        }
        // Stays open for the rest of the process: transfers and their handles may outlive any one request.
        return &curl;
    }
} // namespace

const CurlLibrary* GetCurlLibrary()
{
    static std::once_flag s_Tried;
    std::call_once(s_Tried, [] { s_Opened.store(Open(), std::memory_order_release); });
    return s_Opened.load(std::memory_order_acquire);
}

const CurlLibrary* GetCurlLibraryIfOpened()
{
    return s_Opened.load(std::memory_order_acquire);
}
