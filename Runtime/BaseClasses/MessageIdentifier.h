#pragma once
// Built-in messages that components send to their siblings.
//
// Every identifier is a process-wide constant; constructing one appends it to the global list. At engine start
// MessageHandler::NumberMessages gives the identifiers (other than notifications) their IDs in byte-wise order of
// their names.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class Object;

/// The value passed with a message: the parameter type code and one value. The value is pointer-sized, so it can
/// carry an object pointer on 64-bit systems.
struct MessageData
{
    /// 0 none; below 100000 a class ID (the value is an object of that class); else one of the codes below.
    int32_t type = 0;
    intptr_t data = 0;

    static constexpr int32_t kInt = 100000;
    static constexpr int32_t kBool = 100001;
    static constexpr int32_t kFloat = 100002;
    static constexpr int32_t kControllerColliderHit = 100003;
    static constexpr int32_t kCollision = 100004;

    MessageData() = default;
    MessageData(int32_t typeCode, intptr_t value) : type(typeCode), data(value) {}
    static MessageData FromInt(int32_t value) { return MessageData(kInt, value); }
    static MessageData FromBool(bool value) { return MessageData(kBool, value ? 1 : 0); }
    static MessageData FromFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return MessageData(kFloat, static_cast<intptr_t>(bits));
    }
    /// An object of class `classID` (or a record owned by the sender, with its code).
    static MessageData FromPointer(const void* pointer, int32_t typeCode)
    {
        return MessageData(typeCode, reinterpret_cast<intptr_t>(pointer));
    }

    int32_t GetInt() const { return static_cast<int32_t>(data); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        const uint32_t bits = static_cast<uint32_t>(data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template <class T> T* GetPointer() const { return reinterpret_cast<T*>(data); }
};

class MessageIdentifier
{
public:
    enum Options : uint32_t
    {
        kNoOptions = 0,
        /// Also delivered to scripts.
        kSendToScripts = 1,
        /// Goes through the notification manager and takes no part in the handler tables.
        kUseNotificationManager = 2,
        /// Disabled script behaviours do not receive it.
        kDontSendToDisabled = 4,
    };

    MessageIdentifier(const char* name, int32_t parameterType, uint32_t options = kNoOptions,
                      const char* scriptParameterName = nullptr);
    /// Leaves the global list.
    ~MessageIdentifier();
    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;

    const char* name;
    int32_t parameterType;
    uint32_t options;
    /// The managed type that script methods declare for the parameter; null when none is given.
    const char* scriptParameterName;
    /// -1 until numbered.
    int32_t messageID = -1;

    /// Every identifier constructed so far, in construction order.
    static std::vector<MessageIdentifier*>& GetIdentifierList();
};

/// A copy of an identifier's description, as the sorted map holds it.
struct MessageIdentifierCopy
{
    std::string name;
    int32_t parameterType = 0;
    uint32_t options = 0;
    std::string scriptParameterName;
};
using SortedMessageIdentifiers = std::map<std::string, MessageIdentifierCopy>;

/// Identifiers whose kUseNotificationManager bit equals `notifications`, by name; conflicting definitions of one
/// name are reported and the first one is kept.
SortedMessageIdentifiers GetSortedMessageIdentifiers(bool notifications);
/// Frees the identifier list (shutdown).
void DeleteMessageIdentifierList();

// The built-in messages.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kTransformChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kDidModifyValidity;
extern MessageIdentifier kDidDelete;
extern MessageIdentifier kDidModifyBounds;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kLayersChanged;
extern MessageIdentifier kDestroyedComponentNotification;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kPreCull;
extern MessageIdentifier kPostRender;
extern MessageIdentifier kPreRender;
extern MessageIdentifier kControllerColliderHit;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kServerInitialized;
extern MessageIdentifier kPlayerConnected;
extern MessageIdentifier kConnectedToServer;
extern MessageIdentifier kPlayerDisconnected;
extern MessageIdentifier kDisconnectedFromServer;
extern MessageIdentifier kFailedToConnect;
extern MessageIdentifier kFailedToConnectToMasterServer;
extern MessageIdentifier kDisconnectedFromMasterServer;
extern MessageIdentifier kMasterServerEvent;
extern MessageIdentifier kLevelWasLoaded;
extern MessageIdentifier kApplicationPause;
extern MessageIdentifier kApplicationFocus;
extern MessageIdentifier kApplicationQuit;
extern MessageIdentifier kTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;
