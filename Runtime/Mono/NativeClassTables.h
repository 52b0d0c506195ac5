#pragma once
// What the script host needs to know of the engine's native classes and messages: class IDs with their names
// and bases, and the registered messages with their parameter types. The engine fills both tables when its
// classes and messages are registered; tests fill them with small fixtures.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NativeClassInfo
{
    int32_t classID;
    /// -1 for the root class.
    int32_t baseClassID;
    std::string name;
};

/// Parameter type codes of messages besides class IDs.
namespace MessageParameterType
{
    constexpr int32_t None = 0;
    constexpr int32_t Int = 100000;
    constexpr int32_t Bool = 100001;
    constexpr int32_t Float = 100002;
    constexpr int32_t AnyObject = 100003;
    constexpr int32_t Collision = 100004;
} // namespace MessageParameterType

struct ScriptMessageInfo
{
    std::string name;
    /// The managed class of the parameter in the engine namespace ("NetworkPlayer"), or empty.
    std::string managedParameterClass;
    /// MessageParameterType code, or the class ID of an engine-object parameter.
    int32_t parameterType;
    /// Bit 0: delivered to scripts. Bit 2: not delivered to disabled behaviours.
    uint32_t options;
};

namespace NativeClassTables
{
    constexpr int32_t kObjectClassID = 0;
    constexpr int32_t kMonoBehaviourClassID = 114;
    constexpr int32_t kMonoScriptClassID = 115;

    void SetClasses(std::vector<NativeClassInfo> classes);
    const std::vector<NativeClassInfo>& GetClasses();
    /// -1 when no class has the name.
    int32_t FindClassID(std::string_view name);
    /// -1 for the root and for unknown IDs.
    int32_t GetBaseClassID(int32_t classID);
    /// Empty for unknown IDs.
    const std::string& GetClassName(int32_t classID);
    bool IsDerivedFrom(int32_t classID, int32_t baseClassID);
    int32_t GetHighestClassID();

    void SetMessages(std::vector<ScriptMessageInfo> messages);
    /// Both tables from the engine's class registry and its numbered messages (in message-ID order).
    void FillFromEngine();
    const std::vector<ScriptMessageInfo>& GetMessages();
} // namespace NativeClassTables
