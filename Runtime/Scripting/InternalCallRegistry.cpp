#include "Runtime/Scripting/InternalCallRegistry.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <map>

namespace
{
    // Names are unique; a second registration of one name is a programming error worth hearing about.
    std::map<std::string, size_t, std::less<>>& Registered()
    {
        static std::map<std::string, size_t, std::less<>> s_Registered;
        return s_Registered;
    }

    std::string FullClassName(MonoClass* klass)
    {
        std::string name;
        MonoClass* nesting = mono_class_get_nesting_type(klass);
        if (nesting != nullptr)
            name = FullClassName(nesting) + "/";
        else
        {
            const char* space = mono_class_get_namespace(klass);
            if (space != nullptr && space[0] != '\0')
                name = std::string(space) + ".";
        }
        return name + mono_class_get_name(klass);
    }
}

void InternalCalls::RegisterFunction(const char* name, const void* function, size_t arity)
{
    auto inserted = Registered().emplace(name, arity);
    if (!inserted.second)
        FENRA_ERROR(FormatString("Internal call %s is registered twice", name));
    mono_add_internal_call(name, function);
}

bool InternalCalls::IsRegistered(std::string_view name)
{
    return Registered().find(name) != Registered().end();
}

size_t InternalCalls::GetRegisteredCount()
{
    return Registered().size();
}

std::vector<InternalCalls::Mismatch> InternalCalls::FindUnboundInternalCalls(MonoImage* image)
{
    std::vector<Mismatch> result;
    if (image == nullptr)
        return result;

    const int rows = mono_image_get_table_rows(image, MONO_TABLE_METHOD);
    for (int row = 1; row <= rows; ++row)
    {
        MonoMethod* method = mono_get_method(image, MONO_TOKEN_METHOD_DEF | row, nullptr);
        if (method == nullptr)
            continue;
        uint32_t implFlags = 0;
        mono_method_get_flags(method, &implFlags);
        if ((implFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
            continue;
        // extern members with [DllImport] are P/Invokes, not internal calls.
        const uint32_t flags = mono_method_get_flags(method, nullptr);
        if ((flags & MONO_METHOD_ATTR_PINVOKE_IMPL) != 0)
            continue;

        const std::string name = FullClassName(mono_method_get_class(method)) + "::" + mono_method_get_name(method);
        auto found = Registered().find(name);
        if (found == Registered().end())
        {
            result.push_back({name, std::string()});
            continue;
        }
        MonoMethodSignature* signature = mono_method_signature(method);
        const size_t arity = mono_signature_get_param_count(signature) + (mono_signature_is_instance(signature) ? 1 : 0);
        if (arity != found->second)
            result.push_back({name, FormatString("the managed member passes %zu arguments, the native function takes %zu",
                                                 arity, found->second)});
    }
    return result;
}
