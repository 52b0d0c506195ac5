// The built-in message identifiers and their global list.

#include "Runtime/BaseClasses/MessageIdentifier.h"

#include "Runtime/Utilities/Log.h"

#include <vector>

// Message identifiers enter themselves into one global list of pointers, from which name-sorted
// copies are made for numbering. The constructor appends the object and the destructor takes it
// out, so the list doesn't keep pointers to destroyed identifiers. The list is created on first
// use, which makes it available to constructors in any translation unit whatever their
// initialisation order, and the vector object is never deleted, so destructors at exit can still
// use it. The globals at the end supply the built-in messages.
std::vector<MessageIdentifier*>& MessageIdentifier::GetIdentifierList()
{
    // Identifiers of any translation unit append themselves during static initialisation.
    static std::vector<MessageIdentifier*>* s_List = new std::vector<MessageIdentifier*>();
    return *s_List;
}

// The list stores the object's address, so an identifier has to stay where it was constructed. No
// message ID is set from the arguments; NumberMessages assigns it later by name.
MessageIdentifier::MessageIdentifier(const char* name, int32_t parameterType, uint32_t options,
                                     const char* scriptParameterName)
    : name(name), parameterType(parameterType), options(options), scriptParameterName(scriptParameterName)
{
    GetIdentifierList().push_back(this);
}

MessageIdentifier::~MessageIdentifier()
{
    std::vector<MessageIdentifier*>& list = GetIdentifierList();
    // Without this, NumberMessages and GetSortedMessageIdentifiers would follow a dangling
    // pointer. If the list has already been emptied, nothing matches and the call has no effect.
    std::erase(list, this);
}

// Returns either the notifications or the other messages, one entry per name. The entries are
// copies, so changing the result leaves the identifiers untouched.
SortedMessageIdentifiers GetSortedMessageIdentifiers(bool notifications)
{
    SortedMessageIdentifiers sorted;
    for (const MessageIdentifier* identifier : MessageIdentifier::GetIdentifierList())
    {
        const bool isNotification = (identifier->options & MessageIdentifier::kUseNotificationManager) != 0;
        if (isNotification != notifications)
            continue;

        MessageIdentifierCopy copy;
        copy.name = identifier->name;
        copy.parameterType = identifier->parameterType;
        copy.options = identifier->options;
        // A std::string can't be assigned from a null pointer. Mapping null to an empty string
        // also lets two definitions without a script parameter name compare equal below.
        copy.scriptParameterName = identifier->scriptParameterName != nullptr ? identifier->scriptParameterName : "";

        // emplace leaves an existing entry alone, so the first definition in list order stands and
        // later ones are only compared with it.
        auto [position, inserted] = sorted.emplace(copy.name, copy);
        if (inserted)
            continue;
        const MessageIdentifierCopy& first = position->second;
        // A conflict is logged but doesn't stop the numbering. If a name is defined first with
        // kFloat and then with kInt, kFloat is kept and the error reported.
        if (first.parameterType != copy.parameterType || first.scriptParameterName != copy.scriptParameterName)
            FENRA_LOG_AT(LogMode::Error, "Runtime/BaseClasses/MessageIdentifier", __LINE__,
                         "There are conflicting definitions of the message: " + copy.name +
                             ". The parameter of one message has to be the same across all definitions of that "
                             "message.",
                         0);
        if (first.options != copy.options)
            FENRA_LOG_AT(LogMode::Error, "Runtime/BaseClasses/MessageIdentifier", __LINE__,
                         "There are conflicting options of the message: " + copy.name, 0);
    }
    return sorted;
}

void DeleteMessageIdentifierList()
{
    // Swapping with an empty temporary releases the storage, which clear() need not do. The
    // identifiers themselves aren't destroyed, and later ones can still be appended.
    std::vector<MessageIdentifier*>().swap(MessageIdentifier::GetIdentifierList());
}

namespace
{
    constexpr uint32_t kScripts = MessageIdentifier::kSendToScripts;
    constexpr uint32_t kScriptsWhenEnabled = MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled;
    // These class IDs are passed as parameter types below, in the same field as the MessageData
    // constants. BuildTables compares by plain equality, so a native OnTriggerEnter handler must
    // be registered with 56, or with 0 to skip the check.
    constexpr int32_t kColliderClassID = 56;
    constexpr int32_t kGameObjectClassID = 1;
    constexpr int32_t kComponentClassID = 2;
} // namespace

// Construction order is the order of the global list.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kColliderClassID, kScripts);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kColliderClassID, kScripts);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kColliderClassID, kScripts);
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", MessageData::kCollision, kScripts);
MessageIdentifier kOnCollisionExit("OnCollisionExit", MessageData::kCollision, kScripts);
MessageIdentifier kOnCollisionStay("OnCollisionStay", MessageData::kCollision, kScripts);
MessageIdentifier kOnJointBreak("OnJointBreak", MessageData::kFloat, kScripts);
MessageIdentifier kTransformChanged("OnTransformChanged", MessageData::kInt);
MessageIdentifier kOnParticleCollision("OnParticleCollision", kGameObjectClassID, kScripts);
// The string, not the variable's name, is the key for sorting, duplicate detection and
// MessageNameToID, and the two differ here.
MessageIdentifier kDidModifyValidity("OnDidModifyMeshValidity", 0);
MessageIdentifier kDidDelete("OnDidModifyMeshDelete", 0);
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds", 0);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", 0);
MessageIdentifier kLayersChanged("OnLayersChanged", 0);
// The notification option makes NumberMessages pass this one over, so it takes no slot in the
// handler tables.
MessageIdentifier kDestroyedComponentNotification("OnDestroyedComponent", 0,
                                                  MessageIdentifier::kUseNotificationManager);
MessageIdentifier kDidAddComponent("OnDidAddComponent", kComponentClassID);
MessageIdentifier kBecameVisible("OnBecameVisible", 0, kScripts);
MessageIdentifier kBecameInvisible("OnBecameInvisible", 0, kScripts);
// The render callbacks from here to kPreRender add kDontSendToDisabled to the script option.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", 0, kScriptsWhenEnabled);
MessageIdentifier kPreCull("OnPreCull", 0, kScriptsWhenEnabled);
MessageIdentifier kPostRender("OnPostRender", 0, kScriptsWhenEnabled);
MessageIdentifier kPreRender("OnPreRender", 0, kScriptsWhenEnabled);
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", MessageData::kControllerColliderHit, kScripts);
// IDs follow the names, not this order: F sorts before O and S, so this comes first among the
// built-in messages despite its late construction.
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", 0);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", MessageData::kInt, kScripts);
// The value travels as an int, while the last argument names the script-side parameter. Another
// definition of this message must repeat both, or GetSortedMessageIdentifiers logs a conflict.
MessageIdentifier kServerInitialized("OnServerInitialized", MessageData::kInt, kScripts, "NetworkPlayer");
MessageIdentifier kPlayerConnected("OnPlayerConnected", MessageData::kInt, kScripts, "NetworkPlayer");
MessageIdentifier kConnectedToServer("OnConnectedToServer", 0, kScripts);
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", MessageData::kInt, kScripts, "NetworkPlayer");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", MessageData::kInt, kScripts,
                                          "NetworkDisconnection");
MessageIdentifier kFailedToConnect("OnFailedToConnect", MessageData::kInt, kScripts, "NetworkConnectionError");
MessageIdentifier kFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", MessageData::kInt, kScripts,
                                                 "NetworkConnectionError");
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", MessageData::kInt, kScripts,
                                                "NetworkDisconnection");
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", MessageData::kInt, kScripts, "MasterServerEvent");
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", MessageData::kInt, kScripts);
MessageIdentifier kApplicationPause("OnApplicationPause", MessageData::kBool, kScripts);
MessageIdentifier kApplicationFocus("OnApplicationFocus", MessageData::kBool, kScripts);
MessageIdentifier kApplicationQuit("OnApplicationQuit", 0, kScripts);
MessageIdentifier kTerrainChanged("OnTerrainChanged", MessageData::kInt, kScripts, "TerrainChangedFlags");
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", MessageData::kInt, kScripts);
