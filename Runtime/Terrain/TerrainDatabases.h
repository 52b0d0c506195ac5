/*
 * Defines plain records that carry their own defaults and serialization, and two databases that
 * group them for one terrain. TerrainData owns both databases by value, and each keeps a pointer
 * back to its owner. The detail database also refers to the tree database and transfers its two
 * lists among its own fields, so the stored form has no separate tree section. The order of the
 * Transfer calls is the order in the stream and their names appear in the type tree, so reordering
 * or renaming changes the format.
 */
#pragma once
// The records a terrain asset keeps besides its heights and texture layers: detail layers and their patches,
// tree kinds and placed trees. They are read, kept and written here as data; what the renderers make of
// them is theirs.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Terrain/SplatDatabase.h"

#include <cstdint>
#include <vector>

// A forward declaration is enough for the owner pointers; including TerrainData.h would be
// circular, as it includes this header.
class TerrainData;

struct DetailPatch
{
    AABB bounds;
    // Positions in the database's list of detail prototypes. A byte limits them to 0 ... 255.
    std::vector<uint8_t> layerIndices;
    // One block of m_PatchSamples squared counts per entry of layerIndices: 3 layers at 8 samples
    // a side make 3 * 64 = 192 bytes. Adding or removing a layer has to change both vectors
    // together.
    std::vector<uint8_t> numberOfObjects;

    static const char* GetTypeString() { return "DetailPatch"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Transfer(numberOfObjects, "numberOfObjects");
    }
};

struct DetailPrototype
{
    PPtr<Fenra::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    // Given as 8-bit channel values over 255, so green is stored as about 0.976.
    ColorRGBAf healthyColor = ColorRGBAf(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int32_t renderMode = 2;
    // An int32_t like renderMode, because the type tree describes it as SInt32; a bool would
    // change the stored layout.
    int32_t usePrototypeMesh = 0;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Marks this record's type tree node with version 2; the other records here set no
        // version.
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    }
};

// One placed tree. On a terrain of size (64, 20, 64) the position (0.25, 0, 0.75) stands for (16,
// 0, 48).
struct TreeInstance
{
    /// Normalized to 0 ... 1 over the terrain in each axis.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    // The type tree calls this ColorRGBA, as it does the float colours of DetailPrototype, so the
    // name alone does not tell the two forms apart.
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 lightmapColor = ColorRGBA32(255, 255, 255, 255);
    // Position in the tree database's prototype list.
    int32_t index = 0;

    static const char* GetTypeString() { return "TreeInstance"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

struct TreePrototype
{
    PPtr<Fenra::GameObject> prefab;
    float bendFactor = 0.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

/// Tree kinds and placed trees. It has no serialized field of its own: the detail database writes its lists.
class TreeDatabase
{
public:
    explicit TreeDatabase(TerrainData* owner) : m_Owner(owner) {}

    // Gives out the list itself, for editing and for the detail database's Transfer. A change made
    // this way tells no user, and adding elements can invalidate references into the list.
    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_Prototypes; }
    /// Tells the terrain data's users that every prototype may have changed (8).
    void RefreshPrototypes();

private:
    TerrainData* m_Owner;
    std::vector<TreeInstance> m_Instances;
    std::vector<TreePrototype> m_Prototypes;
};

class DetailDatabase
{
public:
    // The tree database must outlive this one, as it is kept by reference. TerrainData ensures
    // that by declaring m_TreeDatabase before m_DetailDatabase.
    DetailDatabase(TerrainData* owner, TreeDatabase& trees) : m_Owner(owner), m_Trees(trees) {}

    static const char* GetTypeString() { return "DetailDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Patches, "m_Patches");
        transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
        transfer.Transfer(m_PatchCount, "m_PatchCount");
        transfer.Transfer(m_PatchSamples, "m_PatchSamples");
        transfer.Transfer(m_RandomRotations, "m_RandomRotations");
        // The key has no "m_" prefix, unlike its neighbours, and must stay so to match the stored
        // field name.
        transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
        transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
        transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
        transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
        // Reading fills the tree database's own vectors here, through the reference.
        transfer.Transfer(m_Trees.GetInstances(), "m_TreeInstances");
        transfer.Transfer(m_Trees.GetTreePrototypes(), "m_TreePrototypes");
        transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    }

    TerrainData* GetOwner() const { return m_Owner; }
    std::vector<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    int32_t GetPatchCount() const { return m_PatchCount; }
    int32_t GetPatchSamples() const { return m_PatchSamples; }

private:
    // Not transferred, so reading an asset leaves it as the constructor set it.
    TerrainData* m_Owner;
    TreeDatabase& m_Trees;
    // A square grid with m_PatchCount patches a side, so 4 a side means 16 entries.
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    int32_t m_PatchCount = 0;
    // Starts at 8 even without patches, and a new asset writes that 8.
    int32_t m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    ColorRGBAf m_WavingGrassTint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
};
