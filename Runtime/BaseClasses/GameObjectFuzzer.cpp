// A game object's component list as a damaged file can leave it: any class IDs, references to components of
// this or another game object, to objects that are no components, or to nothing. Message delivery, component
// searches and the consistency repair must neither crash nor index outside their tables.
//
// Input: records of 6 bytes: a little-endian 32-bit class ID as stored in the file, a kind byte and a byte that
// picks a class of the class table.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Mono/MonoScript.h"

#include <cstring>
#include <set>

namespace
{
    void CountingHandler(Fenra::Component*, int32_t, MessageData&) {}

    void StartOnce()
    {
        static const bool s_Started = []
        {
            ObjectTest::StartClassRegistry();
            MessageHandler::RegisterMessageHandler(56, kLayersChanged, &CountingHandler, 0);
            MessageHandler::RegisterMessageHandler(2, kOnTriggerEnter, &CountingHandler, 0);
            MessageHandler::BuildTables();
            return true;
        }();
        (void)s_Started;
    }

    Object* Track(Object* object, std::vector<int32_t>& created)
    {
        if (object != nullptr)
            created.push_back(object->GetInstanceID());
        return object;
    }

    /// The script asset a record may name, made the first time one asks and kept for the whole run: a script
    /// asset walks the whole instance-ID table when it dies, which would be most of an input's time. Every other
    /// object a record names is made and destroyed by its input.
    int32_t s_SharedScript = 0;

    int32_t SharedScript()
    {
        if (s_SharedScript == 0)
        {
            if (Object* script = Object::CreateByClassID(MonoScript::kClassID))
                s_SharedScript = script->GetInstanceID();
        }
        return s_SharedScript;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    std::vector<int32_t> created;
    auto* gameObject = static_cast<Fenra::GameObject*>(Track(Object::CreateByClassID(1), created));
    auto* other = static_cast<Fenra::GameObject*>(Track(Object::CreateByClassID(1), created));
    gameObject->Activate();

    int32_t firstClassID = 0;
    for (size_t offset = 0; offset + 6 <= size && offset < 6 * 64; offset += 6)
    {
        int32_t storedClassID;
        std::memcpy(&storedClassID, data + offset, sizeof(storedClassID));
        const uint8_t kind = data[offset + 4];
        const ClassTableRow& row = ClassTable::kRows[data[offset + 5] % ClassTable::kRowCount];
        if (offset == 0)
            firstClassID = storedClassID;

        int32_t referenceID = 0;
        switch (kind % 4)
        {
            case 0:
            case 1:
                if (Object::IsDerivedFromClassID(row.classID, Fenra::Component::kClassID))
                {
                    auto* component =
                        static_cast<Fenra::Component*>(Track(Object::CreateByClassID(row.classID), created));
                    if (component != nullptr)
                    {
                        component->SetGameObjectInternal(kind % 4 == 0 ? gameObject : other);
                        referenceID = component->GetInstanceID();
                    }
                }
                break;
            case 2:
                if (row.classID == MonoScript::kClassID)
                    referenceID = SharedScript();
                else
                {
                    Object* object = Track(Object::CreateByClassID(row.classID), created);
                    referenceID = object != nullptr ? object->GetInstanceID() : 0;
                }
                break;
            default:
                referenceID =
                    static_cast<int32_t>(static_cast<uint32_t>(storedClassID) * 2u + static_cast<uint32_t>(kind));
                break;
        }
        Fenra::GameObject::ComponentPair entry;
        entry.first = storedClassID;
        entry.second.SetInstanceID(referenceID);
        gameObject->GetComponentContainerInternal().push_back(entry);
    }

    gameObject->SendMessage(kLayersChanged);
    gameObject->WillHandleMessage(kOnTriggerEnter);
    gameObject->FindComponentByClassID(firstClassID);
    gameObject->RecalculateSupportedMessages();
    gameObject->CheckConsistency();
    gameObject->SendMessage(kOnTriggerEnter, MessageData::FromPointer(nullptr, 56));
    gameObject->FindComponentByClassID(firstClassID);

    // The repair may have added a transform.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const int32_t instanceID =
            gameObject->GetComponentContainerInternal()[static_cast<size_t>(i)].second.GetInstanceID();
        created.push_back(instanceID);
    }
    const std::set<int32_t> unique(created.begin(), created.end());
    for (int32_t instanceID : unique)
    {
        if (instanceID != s_SharedScript)
            DestroyObjectImmediate(InstanceIDToObject(instanceID));
    }
    ObjectTest::Calls().clear();
    return 0;
}
