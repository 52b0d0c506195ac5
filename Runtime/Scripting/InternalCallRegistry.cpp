/*
 * Keeps a process-wide map from internal-call names to native signatures and checks it against
 * what an assembly declares. Registration stores the signature and hands the function to Mono. The
 * checks walk the image's method table, build each internal call's full name and look it up in the
 * map. One direction reports declared members that have no registration or a different shape, the
 * other reports registered names that no member declares. Managed types are reduced to the same
 * ValueShape that the header's templates derive from C++ types, so comparing two sides is plain
 * equality.
 */
#include "Runtime/Scripting/InternalCallRegistry.h"

#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <map>
#include <set>

namespace
{
    // Names are unique; a second registration of one name is a programming error worth hearing about.
    std::map<std::string, InternalCalls::NativeSignature, std::less<>>& Registered()
    {
        // Built on the first call, so a registration made during static initialization still finds
        // a constructed map. The transparent std::less<> lets find take a string_view without
        // building a string.
        static std::map<std::string, InternalCalls::NativeSignature, std::less<>> s_Registered;
        return s_Registered;
    }

    using InternalCalls::ValueKind;
    using InternalCalls::ValueShape;

    // How the managed side lays out a value of the type; by-reference types keep their element's kind.
    ValueShape ManagedShape(MonoType* type)
    {
        // Signedness is dropped here as it is in ShapeOfValue: int and uint both become Int32, and
        // a managed bool matches ScriptingBool because both are one byte.
        ValueShape shape;
        shape.byReference = mono_type_is_byref(type) != 0;
        switch (mono_type_get_type(type))
        {
            case MONO_TYPE_VOID:
                shape.kind = ValueKind::Void;
                break;
            case MONO_TYPE_BOOLEAN:
            case MONO_TYPE_I1:
            case MONO_TYPE_U1:
                shape.kind = ValueKind::Int8;
                break;
            case MONO_TYPE_CHAR:
            case MONO_TYPE_I2:
            case MONO_TYPE_U2:
                shape.kind = ValueKind::Int16;
                break;
            case MONO_TYPE_I4:
            case MONO_TYPE_U4:
                shape.kind = ValueKind::Int32;
                break;
            case MONO_TYPE_I8:
            case MONO_TYPE_U8:
                shape.kind = ValueKind::Int64;
                break;
            case MONO_TYPE_R4:
                shape.kind = ValueKind::Float32;
                break;
            case MONO_TYPE_R8:
                shape.kind = ValueKind::Float64;
                break;
            case MONO_TYPE_I:
            case MONO_TYPE_U:
            case MONO_TYPE_PTR:
            case MONO_TYPE_FNPTR:
                shape.kind = ValueKind::NativePointer;
                break;
            case MONO_TYPE_VALUETYPE:
            case MONO_TYPE_GENERICINST:
            {
                // A generic instance can be a class or a struct, and the type code alone does not
                // tell which. List<int> ends as a managed reference, while a generic struct goes
                // on to be measured.
                MonoClass* klass = mono_class_from_mono_type(type);
                if (klass == nullptr || !mono_class_is_valuetype(klass))
                {
                    shape.kind = ValueKind::ManagedReference;
                    break;
                }
                if (mono_class_is_enum(klass))
                {
                    // The recursive call replaces the whole shape, and the enum's base type is not
                    // by reference, so the flag is saved and put back. A `ref` to a byte-based
                    // enum thus becomes "ref 1-byte integer".
                    const bool byReference = shape.byReference;
                    shape = ManagedShape(mono_class_enum_basetype(klass));
                    shape.byReference = byReference;
                    break;
                }
                shape.kind = ValueKind::Struct;
                uint32_t alignment = 0;
                // This is the unboxed size, without the object header, so it can be compared with
                // sizeof of the native record: a struct of three floats gives 12.
                shape.size = static_cast<uint32_t>(mono_class_value_size(klass, &alignment));
                break;
            }
            default:
                // Strings, classes, object, arrays, generic parameters of reference types.
                shape.kind = ValueKind::ManagedReference;
                break;
        }
        return shape;
    }

    // What differs between the managed member and the native function, or empty.
    std::string CompareSignatures(MonoMethod* method, const InternalCalls::NativeSignature& native)
    {
        // Checks the argument count, then the arguments in order, then the result, and returns at
        // the first difference, so a member with several mismatches is described by one of them.
        MonoMethodSignature* signature = mono_method_signature(method);
        std::vector<ValueShape> managed;
        if (mono_signature_is_instance(signature))
        {
            // The object itself comes first: a reference, or the address of a struct.
            MonoClass* owner = mono_method_get_class(method);
            if (mono_class_is_valuetype(owner))
            {
                uint32_t alignment = 0;
                managed.push_back(
                    {ValueKind::Struct, true, static_cast<uint32_t>(mono_class_value_size(owner, &alignment))});
            }
            else
                managed.push_back({ValueKind::ManagedReference, false, 0});
        }
        // Mono keeps its position in the iterator, which must start as null, and returns null
        // after the last parameter. The implicit object is not among these parameters, which is
        // why it was pushed by hand above.
        void* iterator = nullptr;
        while (MonoType* parameter = mono_signature_get_params(signature, &iterator))
            managed.push_back(ManagedShape(parameter));

        // Must come before the loop, which uses one index for both vectors.
        if (managed.size() != native.parameters.size())
            return FormatString("the managed member passes %zu arguments, the native function takes %zu",
                                managed.size(), native.parameters.size());
        for (size_t i = 0; i < managed.size(); ++i)
        {
            // Equality covers kind, byReference and size. Of a struct's contents only the total
            // size takes part. The reported position counts from 1 and includes the object, so the
            // first declared parameter of an instance member is argument 2.
            if (!(managed[i] == native.parameters[i]))
                return FormatString("argument %zu: %s in the managed member, %s in the native function", i + 1,
                                    InternalCalls::DescribeShape(managed[i]).c_str(),
                                    InternalCalls::DescribeShape(native.parameters[i]).c_str());
        }
        const ValueShape result = ManagedShape(mono_signature_get_return_type(signature));
        if (!(result == native.result))
            return FormatString("result: %s in the managed member, %s in the native function",
                                InternalCalls::DescribeShape(result).c_str(),
                                InternalCalls::DescribeShape(native.result).c_str());
        return std::string();
    }

    std::string FullClassName(MonoClass* klass)
    {
        std::string name;
        // Only the outermost class contributes its namespace. The recursion climbs to it and joins
        // the levels with a slash, so Inner inside Outer in namespace N becomes "N.Outer/Inner".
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
} // namespace

std::string InternalCalls::DescribeShape(const ValueShape& shape)
{
    std::string text = shape.byReference ? "ref " : "";
    switch (shape.kind)
    {
        case ValueKind::Void:
            return text + "void";
        case ValueKind::Int8:
            return text + "1-byte integer";
        case ValueKind::Int16:
            return text + "2-byte integer";
        case ValueKind::Int32:
            return text + "4-byte integer";
        case ValueKind::Int64:
            return text + "8-byte integer";
        case ValueKind::Float32:
            return text + "float";
        case ValueKind::Float64:
            return text + "double";
        case ValueKind::NativePointer:
            return text + "native pointer";
        case ValueKind::ManagedReference:
            return text + "managed reference";
        case ValueKind::Struct:
            return text + FormatString("%u-byte struct", shape.size);
    }
    // Reached only for a value outside the enumerators, since each of them returns above.
    return text;
}

void InternalCalls::RegisterFunction(const char* name, const void* function, NativeSignature signature)
{
    // emplace leaves an existing entry as it is, so after a duplicate the map still holds the
    // first signature and the count does not grow.
    auto inserted = Registered().emplace(name, std::move(signature));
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

namespace
{
    /// Calls visit(method, "Namespace.Class::Member") for every internal-call member the image declares.
    template <class Visit> void ForEachDeclaredInternalCall(MonoImage* image, Visit&& visit)
    {
        // Metadata rows are numbered from 1, and row 0 means "no method". A token is the table's
        // constant combined with the row, so both loop bounds are inclusive.
        const int rows = mono_image_get_table_rows(image, MONO_TABLE_METHOD);
        for (int row = 1; row <= rows; ++row)
        {
            MonoMethod* method = mono_get_method(image, MONO_TOKEN_METHOD_DEF | row, nullptr);
            if (method == nullptr)
                continue;
            uint32_t implFlags = 0;
            // The implementation flags come back through the pointer, while the return value holds
            // the ordinary method attributes that are read further down.
            mono_method_get_flags(method, &implFlags);
            if ((implFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
                continue;
            // extern members with [DllImport] are P/Invokes, not internal calls.
            const uint32_t flags = mono_method_get_flags(method, nullptr);
            if ((flags & MONO_METHOD_ATTR_PINVOKE_IMPL) != 0)
                continue;
            // The name carries no parameter list, so overloads of one member share a name and are
            // all compared with the same registration.
            visit(method, FullClassName(mono_method_get_class(method)) + "::" + mono_method_get_name(method));
        }
    }
} // namespace

std::vector<InternalCalls::Mismatch> InternalCalls::FindUnboundInternalCalls(MonoImage* image)
{
    std::vector<Mismatch> result;
    if (image == nullptr)
        return result;
    ForEachDeclaredInternalCall(image,
                                [&](MonoMethod* method, const std::string& name)
                                {
                                    auto found = Registered().find(name);
                                    if (found == Registered().end())
                                    {
                                        // The empty problem is what tells a missing registration
                                        // from a mismatched one, so CompareSignatures must never
                                        // return an empty text for a difference.
                                        result.push_back({name, std::string()});
                                        return;
                                    }
                                    std::string problem = CompareSignatures(method, found->second);
                                    if (!problem.empty())
                                        result.push_back({name, std::move(problem)});
                                });
    return result;
}

std::vector<std::string> InternalCalls::FindUndeclaredRegistrations(MonoImage* image, std::string_view prefix)
{
    std::vector<std::string> result;
    if (image == nullptr)
        return result;
    // All declared names are gathered first, so the image is walked once however many
    // registrations there are. The result comes out sorted by name, because it follows the map's
    // order.
    std::set<std::string, std::less<>> declared;
    ForEachDeclaredInternalCall(image, [&](MonoMethod*, const std::string& name) { declared.insert(name); });
    for (const auto& registration : Registered())
    {
        const std::string& name = registration.first;
        // compare clamps to the length of the name, so a name shorter than the prefix simply does
        // not match. An empty prefix matches every registration.
        if (name.compare(0, prefix.size(), prefix) == 0 && declared.find(name) == declared.end())
            result.push_back(name);
    }
    return result;
}
