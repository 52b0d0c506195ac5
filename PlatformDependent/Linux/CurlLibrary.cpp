/*
 * Binds libcurl's entry points at run time. The first GetCurlLibrary call runs Open, which fills
 * one static table by symbol name and answers its address, or null when OpenLocalLibrary fails;
 * GetCurlLibraryIfOpened asks the same s_Library object. The table is static, so the pointer
 * handed out stays valid for later callers.
 */
#include "PlatformDependent/Linux/CurlLibrary.h"

#include "PlatformDependent/Linux/LocalLibrary.h"

#include <iterator>

namespace
{
    const CurlLibrary* Open()
    {
        static CurlLibrary s_Table;
        CurlLibrary& curl = s_Table;
        // Each row ties an exported name to the member it fills. A member added to CurlLibrary
        // needs a row here too, or it stays null although opening succeeds.
        const LibrarySymbol symbols[] = {
            Symbol("curl_global_init", curl.globalInit),
            Symbol("curl_free", curl.free),
            Symbol("curl_easy_init", curl.easyInit),
            Symbol("curl_easy_setopt", curl.easySetopt),
            Symbol("curl_easy_getinfo", curl.easyGetinfo),
            Symbol("curl_easy_cleanup", curl.easyCleanup),
            Symbol("curl_easy_strerror", curl.easyStrerror),
            Symbol("curl_multi_init", curl.multiInit),
            Symbol("curl_multi_add_handle", curl.multiAddHandle),
            Symbol("curl_multi_remove_handle", curl.multiRemoveHandle),
            Symbol("curl_multi_perform", curl.multiPerform),
            Symbol("curl_multi_poll", curl.multiPoll),
            Symbol("curl_multi_info_read", curl.multiInfoRead),
            Symbol("curl_multi_strerror", curl.multiStrerror),
            Symbol("curl_slist_append", curl.slistAppend),
            Symbol("curl_slist_free_all", curl.slistFreeAll),
            Symbol("curl_url", curl.url),
            Symbol("curl_url_set", curl.urlSet),
            Symbol("curl_url_get", curl.urlGet),
            Symbol("curl_url_cleanup", curl.urlCleanup),
            Symbol("curl_url_strerror", curl.urlStrerror),
        };
        // The name every libcurl since 7.16 carries.
        return OpenLocalLibrary("libcurl.so.4", symbols, std::size(symbols)) ? &curl : nullptr;
    }

    LazyLibrary<CurlLibrary> s_Library(&Open);
} // namespace

const CurlLibrary* GetCurlLibrary()
{
    return s_Library.Get();
}

const CurlLibrary* GetCurlLibraryIfOpened()
{
    return s_Library.GetIfOpened();
}
