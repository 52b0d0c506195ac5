#pragma once
// libcurl, opened on the first web request instead of linked (LocalLibrary.h): with it come the TLS,
// name-resolution and authentication libraries, some thirty, which most players never need.

#include <curl/curl.h>

struct CurlLibrary
{
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_multi_strerror) multiStrerror = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) urlSet = nullptr;
    decltype(&::curl_url_get) urlGet = nullptr;
    decltype(&::curl_url_cleanup) urlCleanup = nullptr;
    decltype(&::curl_url_strerror) urlStrerror = nullptr;
};

/// Opens the library on the first call and answers its entry points then and afterwards; null, with one logged
/// error naming what was missing, when it cannot be opened or lacks one of them.
const CurlLibrary* GetCurlLibrary();
/// The library when a request has already opened it, else null; never opens it.
const CurlLibrary* GetCurlLibraryIfOpened();
/// The opened library, for code that runs only for a request whose transfer was set up, which needed it open.
inline const CurlLibrary& OpenedCurl()
{
    return *GetCurlLibraryIfOpened();
}
