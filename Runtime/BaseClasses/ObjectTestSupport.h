#pragma once
// Test-only helpers for the object model: engine start-up of the class registry, stand-ins for the classes of
// the class table whose code does not exist yet, recording stand-ins of any component class, a log recorder and a
// transfer that records field descriptions.
// Included by tests only.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/Log.h"
#include "tests/LogRecorder.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ObjectTest
{
    // [SECTION] Stand-in classes

    /// Every call the game object makes on a component, in order, as "<instance ID>:<call>".
    inline std::vector<std::string>& Calls()
    {
        static std::vector<std::string> s_Calls;
        return s_Calls;
    }

    /// A component that records the game object's calls and answers a settable message mask.
    class RecordingComponent : public Fenra::Component
    {
    public:
        RecordingComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Fenra::Component(allocator, mode) {}

        void AfterLoad(AfterLoadMode mode) override { Record("AfterLoad" + std::to_string(static_cast<int>(mode))); }
        uint32_t GetSupportedMessages() override { return supportedMessages; }
        void OnSupportedMessagesChanged(uint32_t mask) override { Record("MaskChanged" + std::to_string(mask)); }
        void OnBeforeDestroy() override { Record("OnBeforeDestroy"); }
        void Deactivate(DeactivateMode mode) override { Record("Deactivate" + std::to_string(static_cast<int>(mode))); }

        uint32_t supportedMessages = 0;

    private:
        void Record(const std::string& call) { Calls().push_back(std::to_string(GetInstanceID()) + ":" + call); }
    };

    /// A class of the table that has no code yet: the nearest real C++ base, answering the table's class ID.
    template <int32_t ID, class Base> class StandIn : public Base
    {
    public:
        StandIn(BaseAllocator* allocator, ObjectCreationMode mode) : Base(allocator, mode) {}
        int32_t GetDynamicClassID() const override { return ID; }
    };

    template <int32_t ID>
    using StandInBase = std::conditional_t<
        ClassTable::Derives(ID, Fenra::Component::kClassID), RecordingComponent,
        std::conditional_t<ClassTable::Derives(ID, LevelGameManager::kClassID), LevelGameManager,
                           std::conditional_t<ClassTable::Derives(ID, GlobalGameManager::kClassID), GlobalGameManager,
                                              std::conditional_t<ClassTable::Derives(ID, NamedObject::kClassID),
                                                                 NamedObject, EditorExtension>>>>;

    template <size_t Row> Object* ProduceStandIn(BaseAllocator* allocator, ObjectCreationMode mode)
    {
        constexpr int32_t kID = ClassTable::kRows[Row].classID;
        using T = StandIn<kID, StandInBase<kID>>;
        return new (allocator->Allocate(sizeof(T))) T(allocator, mode);
    }

    template <size_t... Rows>
    constexpr std::array<RTTI::FactoryFunction, sizeof...(Rows)> MakeStandInFactories(std::index_sequence<Rows...>)
    {
        return {&ProduceStandIn<Rows>...};
    }

    inline const std::array<RTTI::FactoryFunction, ClassTable::kRowCount>& StandInFactories()
    {
        static const auto s_Factories = MakeStandInFactories(std::make_index_sequence<ClassTable::kRowCount>());
        return s_Factories;
    }

    inline void AddStandInClass(size_t row)
    {
        const auto& s_Factories = StandInFactories();
        const ClassTableRow& entry = ClassTable::kRows[row];
        if (Object::ClassIDToRTTI(entry.classID) != nullptr)
            return;
        for (size_t baseRow = 0; baseRow < ClassTable::kRowCount; ++baseRow)
        {
            if (ClassTable::kRows[baseRow].classID == entry.baseClassID)
                AddStandInClass(baseRow);
        }
        Object::AddClassToRegistry(entry.classID, entry.baseClassID, entry.name.data(), 0,
                                   entry.isAbstract || entry.classID == Object::kClassID ? nullptr : s_Factories[row],
                                   entry.isAbstract);
    }

    /// The registry as after engine start: the class list, stand-ins for every other class of the table, the
    /// derivation matrix, the numbered messages and the managers' class IDs. Once per process.
    inline void StartClassRegistry()
    {
        static const bool s_Started = []
        {
            CurrentThread::RecordAsMainThread();
            RegisterAllClasses();
            Object::InitializeAllClasses();
            for (size_t row = 0; row < ClassTable::kRowCount; ++row)
                AddStandInClass(row);
            // Again, so the matrix holds the stand-ins too.
            Object::InitializeAllClasses();
            MessageHandler::NumberMessages();
            InitializeManagerClassIDs();
            RegisterDefaultTagsAndLayers();
            return true;
        }();
        (void)s_Started;
    }

    template <class T = Object> T* Create(int32_t classID)
    {
        return static_cast<T*>(Object::CreateByClassID(classID));
    }

    /// An object of a test-only class (one the registry cannot produce), with a new run-time instance ID. Destroy
    /// it with DestroyObjectImmediate like any other.
    template <class T> T* CreateUnregistered()
    {
        BaseAllocator* allocator = &GetDefaultAllocator();
        T* object = new (allocator->Allocate(sizeof(T))) T(allocator, ObjectCreationMode::Normal);
        Object::AssignNewInstanceID(object);
        return object;
    }

    /// A recording component that answers the class ID of a component class of the table, made without the
    /// registry's factory, so that it stands in for the class whether or not the class has code of its own. It
    /// has a new run-time instance ID; destroy it with DestroyObjectImmediate like any other.
    inline RecordingComponent* CreateRecordingStandIn(int32_t classID)
    {
        for (size_t row = 0; row < ClassTable::kRowCount; ++row)
        {
            if (ClassTable::kRows[row].classID != classID || ClassTable::kRows[row].isAbstract)
                continue;
            BaseAllocator* allocator = &GetDefaultAllocator();
            Object* object = StandInFactories()[row](allocator, ObjectCreationMode::Normal);
            auto* component = dynamic_cast<RecordingComponent*>(object);
            if (component == nullptr)
                break;
            Object::AssignNewInstanceID(component);
            return component;
        }
        std::fprintf(stderr, "ObjectTest::CreateRecordingStandIn: class %d is no concrete component class\n", classID);
        std::abort();
    }

    /// While it lives, the registry's factory for a component class makes recording stand-ins of it, whether or
    /// not the class has code of its own: for tests of the object model that watch the calls a component gets
    /// when it is produced by class ID. Start the registry first.
    class ScopedRecordingFactory
    {
    public:
        explicit ScopedRecordingFactory(int32_t classID) : m_RTTI(Object::ClassIDToRTTI(classID))
        {
            for (size_t row = 0; row < ClassTable::kRowCount && m_RTTI != nullptr; ++row)
            {
                if (ClassTable::kRows[row].classID == classID &&
                    ClassTable::Derives(classID, Fenra::Component::kClassID) && !ClassTable::kRows[row].isAbstract)
                {
                    m_Saved = m_RTTI->factory;
                    m_RTTI->factory = StandInFactories()[row];
                    return;
                }
            }
            std::fprintf(stderr, "ObjectTest::ScopedRecordingFactory: class %d is no registered component class\n",
                         classID);
            std::abort();
        }
        ~ScopedRecordingFactory() { m_RTTI->factory = m_Saved; }
        ScopedRecordingFactory(const ScopedRecordingFactory&) = delete;
        ScopedRecordingFactory& operator=(const ScopedRecordingFactory&) = delete;

    private:
        RTTI* m_RTTI;
        RTTI::FactoryFunction m_Saved = nullptr;
    };

    /// A recording stand-in of the component class (CreateRecordingStandIn), added to the game object.
    inline RecordingComponent* AddComponent(Fenra::GameObject& gameObject, int32_t classID, uint32_t mask = 0)
    {
        RecordingComponent* component = CreateRecordingStandIn(classID);
        component->supportedMessages = mask;
        gameObject.AddComponentInternal(component);
        return component;
    }

    // [SECTION] Log recorder

    using LogRecord = RecordedLogEntry;
    using LogRecorder = ScopedLogRecorder;

    // [SECTION] Transfers

    struct FieldRecord
    {
        std::string name;
        uint32_t metaFlags;
        bool operator==(const FieldRecord&) const = default;
    };

    /// Records the fields a class describes, in order, with their meta flags, and the version it sets.
    class RecordingTransfer
    {
    public:
        static constexpr bool IsReading() { return false; }
        template <class T> void Transfer(T&, const char* name, uint32_t metaFlags)
        {
            fields.push_back({name, metaFlags});
        }
        void SetVersion(int32_t value) { version = value; }
        void Align() { fields.push_back({"<align>", 0}); }

        std::vector<FieldRecord> fields;
        int32_t version = 1;
    };

    /// A reading pass over text fields: strings and string vectors take the values stored under their names.
    class TextReadTransfer
    {
    public:
        static constexpr bool IsReading() { return true; }
        template <class T> void Transfer(T& value, const char* name, uint32_t)
        {
            if constexpr (std::is_same_v<T, std::string>)
            {
                auto found = strings.find(name);
                if (found != strings.end())
                    value = found->second;
            }
            else if constexpr (std::is_same_v<T, std::vector<std::string>>)
            {
                auto found = lists.find(name);
                if (found != lists.end())
                    value = found->second;
            }
        }
        void SetVersion(int32_t) {}
        void Align() {}

        std::map<std::string, std::string> strings;
        std::map<std::string, std::vector<std::string>> lists;
    };

    /// Describes an object's fields with a RecordingTransfer.
    template <class T> RecordingTransfer DescribeFields(T& object)
    {
        RecordingTransfer transfer;
        object.Transfer(transfer);
        return transfer;
    }
} // namespace ObjectTest
