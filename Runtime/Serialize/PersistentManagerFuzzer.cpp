// Rate floor 60/s: an input may hold an audio manager, and each one opens and closes a whole mixer and its output.
// Opens the input as an object file through the persistent manager, reads every object on demand following the
// references the engine follows (components, preload lists, resource stores), then reads the whole file again
// as a level with preallocated IDs and integrates it, and deletes everything. Meshes are uploaded and drawn on a
// headless OpenGL ES 2.0 device when the machine can make one, so what loading accepted also meets the buffers.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/InstanceIDInternal.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestSupport.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/FileUtilities.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    constexpr size_t kMaximumObjectsRead = 256;
    // The input file and the files it names: the remapper's file indices worth asking for objects.
    constexpr int32_t kMaximumFilesMapped = 64;
    const char* const kName = "fuzz.assets";
    // A fuzzed mesh may declare thousands of sub-meshes; the first few show every path of the draw.
    constexpr uint32_t kMaximumSubMeshesDrawn = 8;

    /// The device the meshes are drawn on, made once for the whole run; null without an ES 2.0 context.
    GfxDevice* DrawingDevice()
    {
        static GLES20TestSupport::DeviceSetup s_Setup;
        static GLES20TestSupport::ColorProgramProvider* s_Provider = nullptr;
        static const bool s_Created = [&]
        {
            if (!s_Setup.Create())
                return false;
            s_Provider = new GLES20TestSupport::ColorProgramProvider();
            if (!s_Provider->IsValid())
                return false;
            s_Setup.device->SetDrawProgramProvider(s_Provider);
            s_Setup.device->SetViewport(0, 0, GLES20TestSupport::kSize, GLES20TestSupport::kSize);
            return true;
        }();
        return s_Created ? s_Setup.device : nullptr;
    }

    /// Every channel a shader can ask for, so each of the mesh's arrays reaches the buffer.
    ChannelAssigns AllChannels()
    {
        ChannelAssigns channels;
        channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
        channels.Bind(ShaderChannel::Color, VertexComponent::Color);
        channels.Bind(ShaderChannel::Normal, VertexComponent::Normal);
        channels.Bind(ShaderChannel::TexCoord0, VertexComponent::TexCoord0);
        channels.Bind(ShaderChannel::TexCoord1,
                      static_cast<VertexComponent>(static_cast<int>(VertexComponent::TexCoord0) + 1));
        channels.Bind(ShaderChannel::Tangent, VertexComponent::Attrib0);
        return channels;
    }

    void FollowReferences(Object& object)
    {
        if (Object::IsKindOf(&object, Fenra::GameObject::kClassID))
        {
            Fenra::GameObject& gameObject = static_cast<Fenra::GameObject&>(object);
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                gameObject.GetComponentAtIndex(i);
        }
        else if (Object::IsKindOf(&object, PreloadData::kClassID))
        {
            for (const PPtr<Object>& asset : static_cast<PreloadData&>(object).m_Assets)
                asset.Get();
        }
        else if (Object::IsKindOf(&object, PhysicsManager::kClassID))
        {
            // Resolves the default material and copies it into the kit's material 0.
            static_cast<PhysicsManager&>(object).ApplyDefaultMaterial();
        }
        else if (Object::IsKindOf(&object, Texture2D::kClassID))
        {
            // Stored pixels are only touched after the read pass accepted their sizes.
            Texture2D& texture = static_cast<Texture2D&>(object);
            Image pixels(4, 4, TexFormat::RGBA32);
            for (int image = 0; image < texture.GetImageCount(); ++image)
                texture.ExtractImage(pixels, image);
            texture.RebuildMipMaps();
        }
        else if (Object::IsKindOf(&object, Mesh::kClassID))
        {
            // What drawing and the collision side ask of a loaded mesh: its triangles, its bounds, its buffer with
            // every channel it has, and a draw of each of its first sub-meshes.
            Mesh& mesh = static_cast<Mesh&>(object);
            std::vector<uint32_t> triangles;
            mesh.GetTriangles(triangles);
            mesh.RecalculateBounds();
            if (DrawingDevice() != nullptr)
            {
                uint32_t unavailable = 0;
                mesh.GetSharedVBO(mesh.GetAvailableChannels(), unavailable);
                const ChannelAssigns channels = AllChannels();
                for (uint32_t subMesh = 0; subMesh < std::min(mesh.GetSubMeshCount(), kMaximumSubMeshesDrawn);
                     ++subMesh)
                    DrawMeshSubset(channels, mesh, subMesh);
            }
        }
        else if (Object::IsKindOf(&object, AnimationClip::kClassID))
        {
            // What playback asks of a loaded clip: its range, its curves across it, a state stepping through it.
            AnimationClip& clip = static_cast<AnimationClip&>(object);
            const std::pair<float, float> range = clip.GetRange();
            for (float t : {range.first - 1.0f, range.first, 0.5f * (range.first + range.second), range.second})
            {
                for (QuaternionCurve& record : clip.GetRotationCurves())
                    record.curve.EvaluateClamp(t);
                for (Vector3Curve& record : clip.GetPositionCurves())
                    record.curve.EvaluateClamp(t);
                for (FloatCurve& record : clip.GetFloatCurves())
                    record.curve.Evaluate(t);
            }
            for (int32_t mode : {1, 2, 4})
            {
                AnimationState state;
                state.Init("fuzz", &clip, 0.0, mode, false);
                state.Update(0.7);
                state.Update(100.3);
            }
        }
        else if (Object::IsKindOf(&object, ResourceManager::kClassID))
        {
            for (auto [entry, end] = static_cast<ResourceManager&>(object).GetAll(); entry != end; ++entry)
                entry->second.Get();
        }
    }

    /// Every object alive, found by walking the instance-ID table (all its buckets: tens of milliseconds here).
    void DeleteAllObjects()
    {
        std::vector<Object*> objects;
        Object::LockInstanceIDMap();
        Object::FindAllDerivedObjectPointers(Object::kClassID, objects);
        std::vector<int32_t> instanceIDs;
        for (Object* object : objects)
            instanceIDs.push_back(object->GetInstanceID());
        for (int32_t instanceID : instanceIDs)
            Object::DeleteWithAllocator(InstanceIDToObject(instanceID));
        Object::UnlockInstanceIDMap();
    }

    /// The lowest run-time instance ID handed out so far: the next object made gets the one below.
    int32_t LowestRuntimeInstanceID()
    {
        Object* probe = Object::CreateByClassID(TextAsset::kClassID);
        const int32_t instanceID = probe->GetInstanceID();
        Object::DeleteWithAllocator(probe);
        return instanceID;
    }

    void DeleteIfAlive(int32_t instanceID)
    {
        if (Object* object = InstanceIDToObject(instanceID))
            Object::DeleteWithAllocator(object);
    }

    /// Deletes what the input made: the objects the manager maps to the file and its references, those read
    /// first and the level's, and run-time objects made on the way (IDs between the two probes). Walks the whole table
    /// only when something is left after that.
    void DeleteObjectsOfInput(PathNamePersistentManager& manager, const std::vector<int32_t>& inputIDs,
                              int32_t lowestBefore)
    {
        std::vector<int32_t> instanceIDs(inputIDs);
        for (int32_t fileIndex = 0; fileIndex < kMaximumFilesMapped; ++fileIndex)
            manager.GetRemapper().ForEachInFile(fileIndex, [&](int32_t instanceID, int32_t)
                                                { instanceIDs.push_back(instanceID); });
        const int32_t lowestAfter = LowestRuntimeInstanceID();
        for (int32_t instanceID = lowestBefore - 2; instanceID > lowestAfter; instanceID -= 2)
            instanceIDs.push_back(instanceID);
        Object::LockInstanceIDMap();
        for (int32_t instanceID : instanceIDs)
            DeleteIfAlive(instanceID);
        Object::UnlockInstanceIDMap();
        if (InstanceIDInternal::GetMapSize() != 0)
            DeleteAllObjects();
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectTest::StartClassRegistry();
    // References into other files look for them in an empty folder.
    static const std::string s_Folder = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenra-fuzz-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()) != nullptr ? pattern.c_str() : "/nonexistent");
    }();
    SetBaseDirectory(s_Folder);

    const int32_t lowestBefore = LowestRuntimeInstanceID();
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += MemoryCacherReadBlocks::kBlockSize)
        blocks.push_back(bytes.data() + at);
    {
        PathNamePersistentManager manager(2);
        std::vector<int32_t> inputIDs;
        if (manager.LoadStreamFromMemory(kName, blocks, 0, bytes.size()))
        {
            std::vector<int32_t> pathIDs;
            manager.OpenStreamAtPath(kName)->GetAllFileIDs(pathIDs);
            if (pathIDs.size() > kMaximumObjectsRead)
                pathIDs.resize(kMaximumObjectsRead);
            for (int32_t pathID : pathIDs)
            {
                const int32_t instanceID = manager.InstanceIDForFileReference(kName, pathID);
                inputIDs.push_back(instanceID);
                if (Object* object = PPtr<Object>::FromInstanceID(instanceID).Get())
                    FollowReferences(*object);
            }
            manager.RemoveObjectsFromPath(kName);
            std::vector<int32_t> levelIDs(pathIDs.size());
            manager.LoadFileCompletelyThreaded(kName, pathIDs.data(), levelIDs.data(),
                                               static_cast<int32_t>(pathIDs.size()), true);
            manager.IntegrateAllThreadedObjects();
            inputIDs.insert(inputIDs.end(), levelIDs.begin(), levelIDs.end());
        }
        DeleteObjectsOfInput(manager, inputIDs, lowestBefore);
    }
    ObjectTest::Calls().clear();
    return 0;
}
