/*
 * Builds a lookup table from name and class ID to the instance ID of an object in the built-in
 * resources file. Initialization feeds the rows below through registration, which asks the
 * persistent manager for an ID per path ID, and then sorts the entries. A lookup binary-searches
 * that order and resolves the ID it finds through a PPtr. Sorting and searching share one
 * comparison, so a change to it affects both. The persistent manager has to exist before
 * initialization, and clearing must come before the table can be built again.
 */
#include "Runtime/Misc/BuiltinResourceManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstring>

namespace
{
    // The class is kept as text and turned into a class ID only at registration.
    struct Row
    {
        int32_t pathID;
        const char* name;
        const char* className;
    };

    // The objects of the built-in resources file, by path ID. The names are lookup keys and stay exactly as
    // they are, spaces and letters included.
    const Row kRows[] = {
        {1, "Normal-DiffuseFast.shader", "Shader"},
        {2, "Normal-Bumped.shader", "Shader"},
        {3, "Normal-Glossy.shader", "Shader"},
        {4, "Normal-BumpSpec.shader", "Shader"},
        {5, "Normal-DiffuseDetail.shader", "Shader"},
        {6, "Normal-VertexLit.shader", "Shader"},
        {7, "Normal-Diffuse.shader", "Shader"},
        {8, "Normal-Parallax.shader", "Shader"},
        {9, "Normal-ParallaxSpec.shader", "Shader"},
        {10, "Illumin-Diffuse.shader", "Shader"},
        {11, "Illumin-Bumped.shader", "Shader"},
        {12, "Illumin-Glossy.shader", "Shader"},
        {13, "Illumin-BumpSpec.shader", "Shader"},
        {14, "Illumin-VertexLit.shader", "Shader"},
        {15, "Illumin-Parallax.shader", "Shader"},
        {16, "Illumin-ParallaxSpec.shader", "Shader"},
        {20, "Reflect-Diffuse.shader", "Shader"},
        {21, "Reflect-Bumped.shader", "Shader"},
        {22, "Reflect-Glossy.shader", "Shader"},
        {23, "Reflect-BumpSpec.shader", "Shader"},
        {24, "Reflect-VertexLit.shader", "Shader"},
        {25, "Reflect-BumpNolight.shader", "Shader"},
        {26, "Reflect-BumpVertexLit.shader", "Shader"},
        {27, "Reflect-Parallax.shader", "Shader"},
        {28, "Reflect-ParallaxSpec.shader", "Shader"},
        {30, "Alpha-Diffuse.shader", "Shader"},
        {31, "Alpha-Bumped.shader", "Shader"},
        {32, "Alpha-Glossy.shader", "Shader"},
        {33, "Alpha-BumpSpec.shader", "Shader"},
        {34, "Alpha-VertexLit.shader", "Shader"},
        {35, "Alpha-Parallax.shader", "Shader"},
        {36, "Alpha-ParallaxSpec.shader", "Shader"},
        {50, "AlphaTest-VertexLit.shader", "Shader"},
        {51, "AlphaTest-Diffuse.shader", "Shader"},
        {52, "AlphaTest-Bumped.shader", "Shader"},
        {53, "AlphaTest-Glossy.shader", "Shader"},
        {54, "AlphaTest-BumpSpec.shader", "Shader"},
        {60, "Shadow-ScreenBlur.shader", "Shader"},
        {61, "Camera-DepthTexture.shader", "Shader"},
        {62, "Camera-DepthNormalTexture.shader", "Shader"},
        {63, "Internal-PrePassLighting.shader", "Shader"},
        {64, "Internal-PrePassCollectShadows.shader", "Shader"},
        {65, "Internal-CombineDepthNormals.shader", "Shader"},
        {66, "Internal-BlitCopy.shader", "Shader"},
        {100, "Decal.shader", "Shader"},
        {101, "Flare.shader", "Shader"},
        {102, "Internal-Flare.shader", "Shader"},
        {103, "skybox cubed.shader", "Shader"},
        {104, "skybox.shader", "Shader"},
        {105, "Internal-Halo.shader", "Shader"},
        {200, "Particle Add.shader", "Shader"},
        {201, "Particle AddMultiply.shader", "Shader"},
        {202, "Particle AddSmooth.shader", "Shader"},
        {203, "Particle Alpha Blend.shader", "Shader"},
        {205, "Particle Multiply.shader", "Shader"},
        {206, "Particle MultiplyDouble.shader", "Shader"},
        {207, "Particle Premultiply Blend.shader", "Shader"},
        {208, "Particle VertexLit Blended.shader", "Shader"},
        {9000, "Internal-GUITextureClip.shader", "Shader"},
        {9001, "Internal-GUITextureClipText.shader", "Shader"},
        {9002, "Internal-GUITexture.shader", "Shader"},
        {9003, "Internal-GUITextureBlit.shader", "Shader"},
        {10101, "Font.shader", "Shader"},
        {10001, "Soft.psd", "Texture2D"},
        {10103, "Arial.ttf", "Texture2D"},
        {10300, "Default-Particle.psd", "Texture2D"},
        {10401, "EscToExit_back.png", "Texture2D"},
        {10402, "EscToExit_text.png", "Texture2D"},
        {11001, "GameSkin/box.png", "Texture2D"},
        {11002, "GameSkin/button active.png", "Texture2D"},
        {11003, "GameSkin/button hover.png", "Texture2D"},
        {11004, "GameSkin/button on hover.png", "Texture2D"},
        {11005, "GameSkin/button on.png", "Texture2D"},
        {11006, "GameSkin/button.png", "Texture2D"},
        {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
        {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
        {11009, "GameSkin/horizontalslider.png", "Texture2D"},
        {11010, "GameSkin/slider thumb active.png", "Texture2D"},
        {11011, "GameSkin/slider thumb.png", "Texture2D"},
        {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
        {11013, "GameSkin/toggle active.png", "Texture2D"},
        {11014, "GameSkin/toggle hover.png", "Texture2D"},
        {11015, "GameSkin/toggle on hover.png", "Texture2D"},
        {11016, "GameSkin/toggle on.png", "Texture2D"},
        {11017, "GameSkin/toggle on active.png", "Texture2D"},
        {11018, "GameSkin/toggle.png", "Texture2D"},
        {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
        {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
        {11021, "GameSkin/verticalslider.png", "Texture2D"},
        {11022, "GameSkin/window on.png", "Texture2D"},
        {11023, "GameSkin/window.png", "Texture2D"},
        {11024, "GameSkin/textfield.png", "Texture2D"},
        {11025, "GameSkin/textfield on.png", "Texture2D"},
        {11026, "GameSkin/textfield hover.png", "Texture2D"},
        {10100, "Arial.ttf", "Material"},
        {10301, "Default-Particle.mat", "Material"},
        {10302, "Default-Diffuse.mat", "Material"},
        {10102, "Arial.ttf", "Font"},
        {10200, "Sphere.fbx", "Mesh"},
        {10202, "Cube.fbx", "Mesh"},
        {10203, "Cylinder.fbx", "Mesh"},
        {10204, "Plane.fbx", "Mesh"},
        {10205, "Capsule.fbx", "Mesh"},
        {10206, "New-Cylinder.fbx", "Mesh"},
        {10207, "New-Sphere.fbx", "Mesh"},
        {10208, "New-Capsule.fbx", "Mesh"},
        {10209, "New-Plane.fbx", "Mesh"},
        {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
        {12000, "Terrain", "MonoScript"},
        {12001, "GUISkin", "MonoScript"},
    };

    // Strict ordering by the bytes of the name, then by class ID, so entries sharing a name sit
    // next to each other. Case and punctuation count: "GameSkin/button on.png" comes before
    // "GameSkin/button.png", because a space (0x20) is less than a dot (0x2E).
    bool Before(const BuiltinResource& a, const char* name, int32_t classID)
    {
        const int order = std::strcmp(a.name, name);
        return order < 0 || (order == 0 && a.classID < classID);
    }
} // namespace

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Constructed on the first call. The language makes that construction thread-safe, but the
    // table inside has no lock of its own.
    static BuiltinResourceManager s_Manager;
    return s_Manager;
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().InitializeResources();
}

void CleanupBuiltinResources()
{
    // Only the table is emptied; objects already loaded through it are not destroyed here.
    GetBuiltinResourceManager().Clear();
}

void BuiltinResourceManager::InitializeResources()
{
    // A second registration would append every row again and leave duplicate keys in the table.
    if (m_Initialized)
        return;
    m_Initialized = true;
    // Must be set before the loop, because RegisterResource passes this path to the persistent
    // manager for each row.
    m_ResourceFilePath = kResourceFilePath;
    m_Resources.reserve(std::size(kRows));
    for (const Row& row : kRows)
        RegisterResource(row.pathID, row.name, row.className);
    // The rows are not listed in name order, so lookups work only after this step.
    Sort();
}

// Appends at the end without restoring the order, so entries belong in before Sort runs. Only the
// name's pointer is stored: the string must stay alive until Clear.
int32_t BuiltinResourceManager::RegisterResource(int32_t pathID, const char* name, const char* className)
{
    BuiltinResource resource;
    resource.name = name;
    resource.classID = Object::CStringToClassID(className);
    resource.pathID = pathID;
    // Without a persistent manager the entry is still added, but with instance ID 0. Calling
    // InitializeResources again would not repair it, since the initialized flag is already set;
    // Clear has to run first.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        resource.instanceID = manager->InstanceIDForFileReference(m_ResourceFilePath, pathID);
    m_Resources.push_back(resource);
    return resource.instanceID;
}

void BuiltinResourceManager::Clear()
{
    m_Resources.clear();
    m_ResourceFilePath.clear();
    // Resetting the flag lets the next InitializeResources fill the table with new IDs. Until then
    // the table is empty and GetResource answers null without an error.
    m_Initialized = false;
}

void BuiltinResourceManager::Sort()
{
    // std::sort does not keep equal elements in their order, which is harmless as long as name and
    // class together are unique.
    std::sort(m_Resources.begin(), m_Resources.end(),
              [](const BuiltinResource& a, const BuiltinResource& b) { return Before(a, b.name, b.classID); });
}

Object* BuiltinResourceManager::GetResource(int32_t classID, const std::string& name)
{
    // Finds the first entry that does not sort before (name, classID), which is not necessarily a
    // match. Asking for the mesh "Cube" lands on "Cube.fbx", the next entry in order.
    const auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), name,
                                        [classID](const BuiltinResource& entry, const std::string& key)
                                        { return Before(entry, key.c_str(), classID); });
    // The end test must come first, before the iterator is dereferenced. Both key parts are then
    // checked: in the "Cube" example the class matches and only the name comparison rejects the
    // entry. Comparing as std::string also rejects a name with an embedded null, which the search
    // sees only up to that null.
    if (found == m_Resources.end() || found->classID != classID || name != found->name)
        return nullptr;

    // The entry holds an ID rather than a pointer, so the object is resolved anew on each call.
    Object* object = PPtr<Object>::FromInstanceID(found->instanceID).Get();
    // The entry's class comes from the row list, while the object comes from the file, so the
    // object itself is checked before a caller may cast it.
    if (Object::IsKindOf(object, classID))
        return object;
    FENRA_LOG_AT(LogMode::Error, "Runtime/Misc/ResourceManager", 692,
                 "The resource " + name + " could not be loaded from the resource file!", 0);
    return nullptr;
}
