// Reads the input as a web response: the header text up to the first zero byte (one character per byte), then the
// body. The managed side parses the headers, decodes the body by their charset as WWW.text does, and unescapes the
// whole input with the percent and the Q bytes; none of them may raise. The script runtime starts once, over the
// managed tests' data folder.

#include "Runtime/Mono/ScriptFieldTransferFuzzSupport.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#ifndef FENRA_MANAGED_TEST_DATA
#define FENRA_MANAGED_TEST_DATA ""
#endif

namespace
{
    struct Methods
    {
        MonoMethod* parseHeaders = nullptr;
        MonoMethod* decodeText = nullptr;
        MonoMethod* unescapeBytes = nullptr;
    };

    const Methods& Start()
    {
        static const Methods s_Methods = []
        {
            MonoManager* manager = ScriptFieldFuzz::StartFieldScripts(FENRA_MANAGED_TEST_DATA);
            if (manager == nullptr)
                std::abort();
            MonoClass* www = manager->FindClassInAssemblies("WWW", "FenraEngine");
            MonoClass* codec = manager->FindClassInAssemblies("WebTextCodec", "FenraEngine");
            if (www == nullptr || codec == nullptr)
                std::abort();
            Methods methods;
            methods.parseHeaders = mono_class_get_method_from_name(www, "ParseResponseHeaders", 1);
            methods.decodeText = mono_class_get_method_from_name(www, "DecodeText", 2);
            methods.unescapeBytes = mono_class_get_method_from_name(codec, "UnescapeBytes", 3);
            if (methods.parseHeaders == nullptr || methods.decodeText == nullptr || methods.unescapeBytes == nullptr)
                std::abort();
            return methods;
        }();
        return s_Methods;
    }

    /// A static method's result; any exception it raises is a finding.
    MonoObject* Invoke(MonoMethod* method, void** arguments)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        if (exception != nullptr)
            std::abort();
        return result;
    }

    MonoArray* Bytes(const uint8_t* data, size_t size)
    {
        return CreateScriptingArrayCopy(data, size, mono_get_byte_class());
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Methods& methods = Start();
    const uint8_t* end = data + size;
    const uint8_t* zero = std::find(data, end, uint8_t(0));
    const std::vector<mono_unichar2> headerText(data, zero);
    MonoString* headers =
        mono_string_new_utf16(mono_domain_get(), headerText.data(), static_cast<int32_t>(headerText.size()));
    void* parseArguments[] = {headers};
    MonoObject* parsed = Invoke(methods.parseHeaders, parseArguments);
    if (parsed == nullptr)
        std::abort();

    const uint8_t* body = zero == end ? end : zero + 1;
    void* decodeArguments[] = {Bytes(body, size_t(end - body)), parsed};
    if (Invoke(methods.decodeText, decodeArguments) == nullptr)
        std::abort();

    const std::pair<uint8_t, uint8_t> escapes[] = {{'%', '+'}, {'=', '_'}};
    for (auto [escape, space] : escapes)
    {
        void* unescapeArguments[] = {Bytes(data, size), &escape, &space};
        auto* unescaped = reinterpret_cast<MonoArray*>(Invoke(methods.unescapeBytes, unescapeArguments));
        if (unescaped == nullptr || mono_array_length(unescaped) > size)
            std::abort(); // unescaping never lengthens
    }
    return 0;
}
