// Bindings of FenraEngine.WWW (scripting-api/platform/WWW.cs).

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Export/WWWCached.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/ScriptBindings/ScreenReadPermission.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Log.h"

#include <string>

namespace
{
    // Scripts and tools match the ogg error by this location.
    const char* const kUtilsSourcePath = "Runtime/ExportGenerated/iPhonePlayer-armv7/Utils";

    void*& RequestSlot(MonoObject* self)
    {
        return reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr;
    }

    WWW* RequestOf(MonoObject* self)
    {
        return self != nullptr ? static_cast<WWW*>(RequestSlot(self)) : nullptr;
    }

    /// The request, or null with the exception pending once it was disposed.
    WWW* LiveRequestOf(MonoObject* self)
    {
        WWW* request = RequestOf(self);
        if (request == nullptr)
            RaiseNullReferenceExceptionFormat("WWW class has already been disposed.");
        return request;
    }

    void ReleaseRequest(void* request)
    {
        static_cast<WWW*>(request)->Release();
    }

    void WWW_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers)
    {
        // Pairs of name and value; a later pair of the same name wins and an unpaired last name is dropped.
        WWWHeaders headerMap;
        const size_t headerCount = GetManagedArrayLengthOrZero(headers);
        for (size_t i = 0; i + 1 < headerCount; i += 2)
            headerMap[MonoStringToStd(mono_array_get(headers, MonoString*, i))] =
                MonoStringToStd(mono_array_get(headers, MonoString*, i + 1));

        const void* body = nullptr;
        int64_t bodyLength = -1;
        if (postData != nullptr)
        {
            bodyLength = static_cast<int64_t>(mono_array_length(postData));
            body = bodyLength > 0 ? mono_array_addr_with_size(postData, 1, 0) : nullptr;
        }
        const std::string address = MonoStringToStd(url);
        WWW* request = WWW::Create(address.c_str(), body, bodyLength, headerMap, false, 0);
        if (request == nullptr)
        {
            RaiseFenraException("Cannot start a request for %s", address.c_str());
            return;
        }
        request->Retain();
        RequestSlot(self) = request;
    }

    // The cached request for an asset bundle of a URL at a version.
    void WWW_CTOR(MonoObject* self, MonoString* url, int32_t version)
    {
        WWW* request = new WWWCached(MonoStringToStd(url).c_str(), version);
        request->Retain();
        RequestSlot(self) = request;
    }

    // From the finalizer this runs on the runtime's finalizer thread: the release then waits for the main thread.
    // A request is plain engine memory, so the release of a wrapper finalized as the runtime shuts down (a request
    // still running when the player quits) still runs after it is gone.
    void WWW_DestroyWWW(MonoObject* self, ScriptingBool cancel)
    {
        WWW* request = RequestOf(self);
        if (request == nullptr)
            return;
        RequestSlot(self) = nullptr;
        if (cancel != 0)
            request->Cancel();
        ManagedReleaseQueue::ReleasePlainMemory(&ReleaseRequest, request);
    }

    ScriptingBool WWW_get_isDone(MonoObject* self)
    {
        WWW* request = LiveRequestOf(self);
        return request != nullptr && request->IsDone() ? 1 : 0;
    }

    float WWW_get_progress(MonoObject* self)
    {
        WWW* request = LiveRequestOf(self);
        return request != nullptr ? request->GetProgress() : 0.0f;
    }

    float WWW_get_uploadProgress(MonoObject* self)
    {
        WWW* request = LiveRequestOf(self);
        return request != nullptr ? request->GetUploadProgress() : 0.0f;
    }

    MonoString* WWW_get_error(MonoObject* self)
    {
        WWW* request = RequestOf(self);
        if (request == nullptr)
            return MonoStringNew("WWW request was cancelled");
        const char* error = request->GetError();
        return error != nullptr ? MonoStringNew(error) : nullptr;
    }

    MonoString* WWW_get_url(MonoObject* self)
    {
        WWW* request = LiveRequestOf(self);
        return request != nullptr ? MonoStringNew(request->GetUrl()) : nullptr;
    }

    bool MayReadContent(WWW& request)
    {
        if (request.GetSecurityPolicy() == WWW::kSecurityPolicyAllowed)
            return true;
        RaiseSecurityException("No valid crossdomain policy available to allow access");
        return false;
    }

    // The live request whose downloaded content scripts may read as bytes or sounds; a cached request keeps its
    // content for its bundle only, which the error says.
    WWW* ContentRequestOf(MonoObject* self)
    {
        WWW* request = LiveRequestOf(self);
        if (request != nullptr && request->GetType() == WWW::kTypeCached)
        {
            FENRA_ERROR("WWWCached data can only be accessed using the assetBundle property!");
            return nullptr;
        }
        return request;
    }

    MonoArray* WWW_get_bytes(MonoObject* self)
    {
        WWW* request = ContentRequestOf(self);
        if (request == nullptr)
            return nullptr;
        if (!MayReadContent(*request))
            return nullptr;
        if (!request->IsDownloadingDone())
            return CreateScriptingArray(mono_get_byte_class(), 0);
        return CreateScriptingArrayCopy(request->GetData(), request->GetSize(), mono_get_byte_class());
    }

    int32_t WWW_get_size(MonoObject* self)
    {
        WWW* request = LiveRequestOf(self);
        if (request == nullptr || !request->IsDownloadingDone())
            return 0;
        return static_cast<int32_t>(request->GetSize());
    }

    MonoString* WWW_get_responseHeadersString(MonoObject* self)
    {
        WWW* request = LiveRequestOf(self);
        return request != nullptr ? MonoStringNewFromStd(request->GetResponseHeaders()) : nullptr;
    }

    // A texture decoded from content scripts may not read keeps its pixels from them, and from then on the screen
    // may not be read either: the texture could be drawn and read back.
    void DecodeInto(Texture2D& texture, WWW& request, bool compress)
    {
        const bool finished = request.IsDownloadingDone();
        texture.LoadImage(finished ? request.GetData() : nullptr, finished ? request.GetSize() : 0, compress);
        if (request.GetSecurityPolicy() != WWW::kSecurityPolicyAllowed)
        {
            texture.SetReadAllowed(false);
            DisallowScreenRead();
        }
    }

    MonoObject* WWW_get_texture(MonoObject* self)
    {
        WWW* request = ContentRequestOf(self);
        if (request == nullptr)
            return nullptr;
        Texture2D* texture = CreateTexture2DInstance(AfterLoadMode::CreatedOrCopied);
        if (texture == nullptr)
            return nullptr;
        DecodeInto(*texture, *request, false);
        return ObjectToManagedWrapper(texture);
    }

    void WWW_LoadImageIntoTexture(MonoObject* self, MonoObject* texture)
    {
        WWW* request = ContentRequestOf(self);
        if (request == nullptr || !request->IsDownloadingDone())
            return;
        auto* target = ManagedWrapperToObjectOfClass<Texture2D>(texture);
        if (target == nullptr)
        {
            RaiseNullReferenceException(texture);
            return;
        }
        const TextureFormat format = target->GetTextureFormat();
        DecodeInto(*target, *request, format >= TexFormat::DXT1 && format <= TexFormat::DXT5);
    }

    // A new clip streaming the download (while it arrives, when stream is set), or null for a kind of sound this
    // platform cannot stream; the refused clip is destroyed at once.
    MonoObject* WWW_GetAudioClip(MonoObject* self, ScriptingBool threeD, ScriptingBool stream)
    {
        WWW* request = ContentRequestOf(self);
        if (request == nullptr)
            return nullptr;
        auto* clip = static_cast<AudioClip*>(Object::CreateByClassID(AudioClip::kClassID));
        if (clip == nullptr)
            return nullptr;
        clip->Reset();
        clip->Set3D(threeD != 0);
        if (!clip->InitStream(request, false, stream != 0))
        {
            DestroyObjectImmediate(clip);
            return nullptr;
        }
        return ObjectToManagedWrapper(clip);
    }

    MonoObject* WWW_get_oggVorbis(MonoObject* self)
    {
        WWW* request = ContentRequestOf(self);
        if (request == nullptr)
            return nullptr;
        FENRA_LOG_AT(LogMode::Error, kUtilsSourcePath, 250, "Streaming of 'ogg' on this platform is not supported", 0);
        return nullptr;
    }

    // Waits until the transfer has finished; null when it failed or holds no bundle.
    MonoObject* WWW_get_assetBundle(MonoObject* self)
    {
        WWW* request = LiveRequestOf(self);
        return request != nullptr ? ObjectToManagedWrapper(GetWWWAssetBundle(*request)) : nullptr;
    }
} // namespace

void RegisterWWWBindings()
{
    InternalCalls::Register("FenraEngine.WWW::InitWWW", WWW_InitWWW);
    InternalCalls::Register("FenraEngine.WWW::.ctor", WWW_CTOR);
    InternalCalls::Register("FenraEngine.WWW::DestroyWWW", WWW_DestroyWWW);
    InternalCalls::Register("FenraEngine.WWW::get_isDone", WWW_get_isDone);
    InternalCalls::Register("FenraEngine.WWW::get_progress", WWW_get_progress);
    InternalCalls::Register("FenraEngine.WWW::get_uploadProgress", WWW_get_uploadProgress);
    InternalCalls::Register("FenraEngine.WWW::get_error", WWW_get_error);
    InternalCalls::Register("FenraEngine.WWW::get_url", WWW_get_url);
    InternalCalls::Register("FenraEngine.WWW::get_bytes", WWW_get_bytes);
    InternalCalls::Register("FenraEngine.WWW::get_size", WWW_get_size);
    InternalCalls::Register("FenraEngine.WWW::get_responseHeadersString", WWW_get_responseHeadersString);
    InternalCalls::Register("FenraEngine.WWW::get_assetBundle", WWW_get_assetBundle);
    InternalCalls::Register("FenraEngine.WWW::GetAudioClip", WWW_GetAudioClip);
    InternalCalls::Register("FenraEngine.WWW::get_texture", WWW_get_texture);
    InternalCalls::Register("FenraEngine.WWW::LoadImageIntoTexture", WWW_LoadImageIntoTexture);
    InternalCalls::Register("FenraEngine.WWW::get_oggVorbis", WWW_get_oggVorbis);
}
