#pragma once
// Test helpers for loading: object files written by our own writer from objects made in the test, a data folder
// that relative paths resolve against, and a stand-in loading thread. Included by tests only.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Serialize/FileReferenceResolver.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "tests/TemporaryFolder.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace LoadingTest
{
    // [SECTION] Test classes

    /// Takes the place of "OcclusionArea" (class 192) in the loading tests: a component that names one object
    /// (strongly, so it is kept with the component) and records its calls like every stand-in component.
    class AssetUser : public ObjectTest::RecordingComponent
    {
    public:
        static constexpr int32_t kClassID = 192;
        AssetUser(BaseAllocator* allocator, ObjectCreationMode mode) : RecordingComponent(allocator, mode) {}
        int32_t GetDynamicClassID() const override { return kClassID; }

        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            Fenra::Component::Transfer(transfer);
            transfer.Transfer(m_Mesh, "m_Mesh", TransferMetaFlag::StrongReference);
        }
        void TransferTypeTree(TypeTreeTransfer& transfer) override
        {
            SerializeObjectDetail::TransferTypeTree(*this, transfer);
        }
        void TransferWrite(BinaryWriteTransfer& transfer) override { Transfer(transfer); }
        void TransferRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }
        void TransferRemap(ReferenceRemapTransfer& transfer) override { Transfer(transfer); }
        void AfterLoad(AfterLoadMode mode) override
        {
            RecordingComponent::AfterLoad(mode);
            if (OnAfterLoad())
                OnAfterLoad()(*this);
        }

        /// Runs after every AfterLoad of an asset user; a test sets it to look at the scene at that moment.
        static std::function<void(AssetUser&)>& OnAfterLoad()
        {
            static std::function<void(AssetUser&)> s_Hook;
            return s_Hook;
        }

        PPtr<Object> m_Mesh;
    };

    /// Stands in for "Flare" (class 121), an asset class whose code these tests never need: an asset that records its
    /// AfterLoad calls as "<ID>:AfterLoad<mode>".
    class RecordingAsset : public NamedObject
    {
    public:
        static constexpr int32_t kClassID = 121;
        RecordingAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
        int32_t GetDynamicClassID() const override { return kClassID; }
        void AfterLoad(AfterLoadMode mode) override
        {
            ObjectTest::Calls().push_back(std::to_string(GetInstanceID()) + ":AfterLoad" +
                                          std::to_string(static_cast<int>(mode)));
        }
    };

    /// (receiver's instance ID, level index) of every "OnLevelWasLoaded" an AssetUser received.
    inline std::vector<std::pair<int32_t, int32_t>>& LevelWasLoadedCalls()
    {
        static std::vector<std::pair<int32_t, int32_t>> s_Calls;
        return s_Calls;
    }

    template <class T> Object* ProduceTestObject(BaseAllocator* allocator, ObjectCreationMode mode)
    {
        return new (allocator->Allocate(sizeof(T))) T(allocator, mode);
    }

    /// The class registry with the test classes above in place of their stand-ins, and AssetUser listening to
    /// "OnLevelWasLoaded". Once per process.
    inline void StartRegistryWithTestClasses()
    {
        static const bool s_Started = []
        {
            // OcclusionArea and Flare have code of their own, whose init would take the class callbacks: the test
            // classes are entered into the registry directly, before the engine's classes, so that the engine's
            // registration finds the IDs taken.
            if (Object::ClassIDToRTTI(Fenra::Component::kClassID) == nullptr)
                Fenra::Component::InitializeClass();
            Object::AddClassToRegistry(AssetUser::kClassID, Fenra::Component::kClassID, "OcclusionArea",
                                       sizeof(AssetUser), &ProduceTestObject<AssetUser>, false);
            if (Object::ClassIDToRTTI(NamedObject::kClassID) == nullptr)
                NamedObject::InitializeClass();
            Object::AddClassToRegistry(RecordingAsset::kClassID, NamedObject::kClassID, "Flare", sizeof(RecordingAsset),
                                       &ProduceTestObject<RecordingAsset>, false);
            ObjectTest::StartClassRegistry();
            MessageHandler::RegisterMessageHandler(
                AssetUser::kClassID, kLevelWasLoaded,
                [](Fenra::Component* receiver, int32_t, MessageData& data) {
                    LevelWasLoadedCalls().push_back({receiver->GetInstanceID(), data.GetInt()});
                },
                MessageData::kInt);
            MessageHandler::BuildTables();
            return true;
        }();
        (void)s_Started;
    }

    // [SECTION] Files

    /// Builds one object file. Objects made through it are run-time objects written under the path IDs given;
    /// references between them are written as (0, path ID), references to objects of other files as the (file ID,
    /// path ID) given with Name. The builder deletes its objects when it goes.
    class FileBuilder
    {
    public:
        FileBuilder() = default;
        FileBuilder(const FileBuilder&) = delete;
        FileBuilder& operator=(const FileBuilder&) = delete;
        ~FileBuilder()
        {
            // Components first: a game object's list points at them.
            for (auto i = m_Objects.rbegin(); i != m_Objects.rend(); ++i)
                Object::DeleteWithAllocator(i->first);
        }

        template <class T = Object> T& Create(int32_t classID, int32_t pathID)
        {
            Object* object = Object::CreateByClassID(classID);
            Add(*object, pathID);
            return *static_cast<T*>(object);
        }
        /// A game object with components of the given classes, under consecutive path IDs from pathID.
        Fenra::GameObject& CreateGameObject(const std::string& name, int32_t pathID,
                                            std::initializer_list<int32_t> componentClassIDs = {}, bool active = true)
        {
            Fenra::GameObject& gameObject = Create<Fenra::GameObject>(Fenra::GameObject::kClassID, pathID);
            gameObject.SetName(name.c_str());
            for (int32_t classID : componentClassIDs)
                gameObject.AddComponentInternal(&Create<Fenra::Component>(classID, ++pathID));
            if (active)
                gameObject.Activate();
            return gameObject;
        }
        void Add(Object& object, int32_t pathID)
        {
            m_Objects.push_back({&object, pathID});
            m_Names[object.GetInstanceID()] = {0, pathID};
        }
        /// How a reference to an object of another file is written.
        void Name(int32_t instanceID, int32_t fileID, int32_t pathID) { m_Names[instanceID] = {fileID, pathID}; }
        /// Adds an external reference and answers its file ID.
        int32_t AddExternal(const std::string& path)
        {
            ExternalReference reference;
            reference.pathName = path;
            m_References.push_back(reference);
            return static_cast<int32_t>(m_References.size());
        }

        std::vector<uint8_t> Bytes()
        {
            Resolver resolver(m_Names);
            SerializedFileWriter writer;
            for (const std::pair<Object*, int32_t>& entry : m_Objects)
            {
                Object* object = entry.first;
                writer.AddObject(entry.second, static_cast<int16_t>(object->GetDynamicClassID()),
                                 [object](BinaryWriteTransfer& transfer) { object->TransferWrite(transfer); });
            }
            for (const ExternalReference& reference : m_References)
                writer.AddExternalReference(reference);
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(writer.WriteToMemory(bytes));
            return bytes;
        }
        void Write(const std::string& path)
        {
            const std::vector<uint8_t> bytes = Bytes();
            EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path)) << path;
        }

    private:
        /// Installed while the file is written; the resolver in place before comes back afterwards.
        class Resolver : public FileReferenceResolver
        {
        public:
            explicit Resolver(const std::map<int32_t, std::pair<int32_t, int32_t>>& names)
                : m_Names(names), m_Previous(GetFileReferenceResolver())
            {
                SetFileReferenceResolver(this);
            }
            ~Resolver() override { SetFileReferenceResolver(m_Previous); }
            int32_t FileReferenceToInstanceID(int32_t, int32_t) override { return 0; }
            void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
            {
                const auto found = m_Names.find(instanceID);
                fileID = found != m_Names.end() ? found->second.first : 0;
                pathID = found != m_Names.end() ? found->second.second : 0;
            }
            bool IsFileBacked(int32_t instanceID) override { return m_Names.count(instanceID) != 0; }

        private:
            const std::map<int32_t, std::pair<int32_t, int32_t>>& m_Names;
            FileReferenceResolver* m_Previous;
        };

        std::vector<std::pair<Object*, int32_t>> m_Objects;
        std::map<int32_t, std::pair<int32_t, int32_t>> m_Names;
        std::vector<ExternalReference> m_References;
    };

    /// A folder for the files of one test, made the base directory while it lives, with the class registry
    /// started and one persistent manager over it.
    class LoadingFixture
    {
    public:
        LoadingFixture()
        {
            StartRegistryWithTestClasses();
            SetBaseDirectory(m_Folder.Path());
            m_Manager = std::make_unique<PathNamePersistentManager>(2);
        }
        ~LoadingFixture()
        {
            m_Manager.reset();
            SetBaseDirectory("");
        }
        LoadingFixture(const LoadingFixture&) = delete;
        LoadingFixture& operator=(const LoadingFixture&) = delete;

        PersistentManager& Manager() { return *m_Manager; }
        std::string File(const std::string& name) const { return m_Folder / name; }
        const std::string& Folder() const { return m_Folder.Path(); }
        void Write(FileBuilder& builder, const std::string& name) { builder.Write(File(name)); }
        /// Deletes the persistent manager early (teardown tests).
        void DeleteManager() { m_Manager.reset(); }

    private:
        TemporaryFolder m_Folder;
        std::unique_ptr<PathNamePersistentManager> m_Manager;
    };

    /// Runs a function on a second thread, as the loading thread would.
    class WorkerThread
    {
    public:
        explicit WorkerThread(std::function<void()> work) : m_Work(std::move(work))
        {
            EXPECT_TRUE(m_Thread.Run(&Entry, this));
        }
        ~WorkerThread() { Join(); }
        WorkerThread(const WorkerThread&) = delete;
        WorkerThread& operator=(const WorkerThread&) = delete;

        void Join() { m_Thread.WaitForExit(false); }
        bool IsRunning() const { return m_Thread.IsRunning(); }

    private:
        static void* Entry(void* self)
        {
            static_cast<WorkerThread*>(self)->m_Work();
            return nullptr;
        }

        std::function<void()> m_Work;
        Thread m_Thread;
    };
} // namespace LoadingTest
