#pragma once
// The fixed table of engine classes. Class IDs are written into object files and type descriptions, so every ID,
// name, base and abstract flag below is part of the file format and never changes. A class registers itself with
// the registry when its code exists; the registry refuses any registration that disagrees with this table, and
// the FENRA_OBJECT macro checks a class against it at compile time.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct ClassTableRow
{
    int32_t classID;
    std::string_view name;
    /// -1 for Object, which has no base.
    int32_t baseClassID;
    bool isAbstract;
};

namespace ClassTable
{
    /// Every class ID must stay below this: it is the side of the derivation matrix.
    constexpr int32_t kMaxClassID = 200;

    inline constexpr ClassTableRow kRows[] = {
        {0, "Object", -1, true},
        {1, "GameObject", 18, false},
        {2, "Component", 18, false},
        {3, "LevelGameManager", 9, true},
        {4, "Transform", 2, false},
        {5, "TimeManager", 6, false},
        {6, "GlobalGameManager", 9, true},
        {8, "Behaviour", 2, true},
        {9, "GameManager", 0, true},
        {11, "AudioManager", 6, false},
        {12, "ParticleAnimator", 2, false},
        {13, "InputManager", 6, false},
        {15, "EllipsoidParticleEmitter", 88, false},
        {17, "Pipeline", 2, false},
        {18, "EditorExtension", 0, false},
        {20, "Camera", 8, false},
        {21, "Material", 130, false},
        {23, "MeshRenderer", 25, false},
        {25, "Renderer", 2, true},
        {26, "ParticleRenderer", 25, false},
        {27, "Texture", 130, true},
        {28, "Texture2D", 27, false},
        {29, "Scene", 3, false},
        {30, "RenderManager", 6, false},
        {33, "MeshFilter", 2, false},
        {43, "Mesh", 130, false},
        {45, "Skybox", 8, false},
        {47, "QualitySettings", 6, false},
        {48, "Shader", 49, false},
        {49, "TextAsset", 130, false},
        {52, "NotificationManager", 6, false},
        {54, "Rigidbody", 2, false},
        {55, "PhysicsManager", 6, false},
        {56, "Collider", 2, true},
        {57, "Joint", 2, true},
        {59, "HingeJoint", 57, false},
        {64, "MeshCollider", 56, false},
        {65, "BoxCollider", 56, false},
        {71, "AnimationManager", 6, false},
        {74, "AnimationClip", 130, false},
        {75, "ConstantForce", 8, false},
        {76, "WorldParticleCollider", 2, false},
        {78, "TagManager", 6, false},
        {81, "AudioListener", 180, false},
        {82, "AudioSource", 180, false},
        {83, "AudioClip", 130, false},
        {84, "RenderTexture", 27, false},
        {87, "MeshParticleEmitter", 88, false},
        {88, "ParticleEmitter", 2, true},
        {89, "Cubemap", 28, false},
        {92, "GUILayer", 8, false},
        {94, "ScriptMapper", 6, false},
        {96, "TrailRenderer", 25, false},
        {98, "DelayedCallManager", 6, false},
        {102, "TextMesh", 2, false},
        {104, "RenderSettings", 3, false},
        {108, "Light", 8, false},
        {109, "CGProgram", 49, false},
        {111, "Animation", 8, false},
        {114, "MonoBehaviour", 8, false},
        {115, "MonoScript", 49, false},
        {116, "MonoManager", 6, false},
        {117, "Texture3D", 28, false},
        {119, "Projector", 8, false},
        {120, "LineRenderer", 25, false},
        {121, "Flare", 130, false},
        {122, "Halo", 8, false},
        {123, "LensFlare", 8, false},
        {124, "FlareLayer", 8, false},
        {125, "HaloLayer", 8, false},
        {127, "HaloManager", 3, false},
        {128, "Font", 130, false},
        {129, "PlayerSettings", 6, false},
        {130, "NamedObject", 18, true},
        {131, "GUITexture", 133, false},
        {132, "GUIText", 133, false},
        {133, "GUIElement", 8, true},
        {134, "PhysicMaterial", 130, false},
        {135, "SphereCollider", 56, false},
        {136, "CapsuleCollider", 56, false},
        {137, "SkinnedMeshRenderer", 25, false},
        {138, "FixedJoint", 57, false},
        {140, "RaycastCollider", 56, false},
        {141, "BuildSettings", 6, false},
        {142, "AssetBundle", 130, false},
        {143, "CharacterController", 56, false},
        {144, "CharacterJoint", 57, false},
        {145, "SpringJoint", 57, false},
        {146, "WheelCollider", 56, false},
        {147, "ResourceManager", 6, false},
        {148, "NetworkView", 8, false},
        {149, "NetworkManager", 6, false},
        {150, "PreloadData", 130, false},
        {153, "ConfigurableJoint", 57, false},
        {154, "TerrainCollider", 56, false},
        {155, "MasterServerInterface", 6, false},
        {156, "TerrainData", 130, false},
        {157, "LightmapSettings", 3, false},
        {164, "AudioReverbFilter", 181, false},
        {165, "AudioHighPassFilter", 181, false},
        {166, "AudioChorusFilter", 181, false},
        {167, "AudioReverbZone", 8, false},
        {168, "AudioEchoFilter", 181, false},
        {169, "AudioLowPassFilter", 181, false},
        {170, "AudioDistortionFilter", 181, false},
        {180, "AudioBehaviour", 8, true},
        {181, "AudioFilter", 8, true},
        {182, "WindZone", 8, false},
        {184, "SubstanceArchive", 130, false},
        {185, "ProceduralMaterial", 21, false},
        {186, "ProceduralTexture", 27, false},
        {192, "OcclusionArea", 2, false},
        {193, "Tree", 2, false},
    };
    inline constexpr size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);

    /// The row of a class ID, or null when the table has none.
    constexpr const ClassTableRow* FindRow(int32_t classID)
    {
        for (const ClassTableRow& row : kRows)
        {
            if (row.classID == classID)
                return &row;
        }
        return nullptr;
    }

    /// The class ID registered under a name (exact match), or -1.
    constexpr int32_t IDOf(std::string_view name)
    {
        for (const ClassTableRow& row : kRows)
        {
            if (row.name == name)
                return row.classID;
        }
        return -1;
    }

    constexpr int32_t BaseOf(int32_t classID)
    {
        const ClassTableRow* row = FindRow(classID);
        return row != nullptr ? row->baseClassID : -1;
    }

    constexpr bool IsAbstract(int32_t classID)
    {
        const ClassTableRow* row = FindRow(classID);
        return row == nullptr || row->isAbstract;
    }

    constexpr std::string_view NameOf(int32_t classID)
    {
        const ClassTableRow* row = FindRow(classID);
        return row != nullptr ? row->name : std::string_view();
    }

    /// Whether the table makes `classID` equal to or derived from `baseClassID`.
    constexpr bool Derives(int32_t classID, int32_t baseClassID)
    {
        for (int32_t id = classID; id >= 0; id = BaseOf(id))
        {
            if (id == baseClassID)
                return true;
        }
        return false;
    }
} // namespace ClassTable
