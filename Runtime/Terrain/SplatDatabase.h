#pragma once
// The texture layers (splats) of a terrain asset: the layers themselves, their weight maps (four layers to an
// alpha texture, layer 4i + k in channel k of texture i: red, green, blue, alpha) and the base map, one texture
// holding the whole terrain's already blended colour for where it is drawn without the splat passes.
//
// SplatMaterialSet, one per terrain renderer, turns a database into the materials that draw it: a first pass for
// layers 0 to 3, an additional pass for each further group of four, and the base-map material.
//
// Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <string>
#include <vector>

class Material;
class Shader;
class TerrainData;

struct SplatPrototype
{
    PPtr<Texture2D> texture;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);

    static const char* GetTypeString() { return "SplatPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
    }
};

class SplatDatabase
{
public:
    static constexpr int32_t kMinResolution = 16;
    static constexpr int32_t kMaxResolution = 2048;

    explicit SplatDatabase(TerrainData* owner) : m_Owner(owner) {}
    /// Destroys the base map; the alpha textures are assets and stay.
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    }

    TerrainData* GetOwner() const { return m_Owner; }
    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    std::vector<SplatPrototype>& GetSplatPrototypes() { return m_Splats; }
    int32_t GetLayerCount() const { return static_cast<int32_t>(m_Splats.size()); }
    int32_t GetAlphamapResolution() const { return m_AlphamapResolution; }
    int32_t GetBaseMapResolution() const { return m_BaseMapResolution; }
    int32_t GetAlphaTextureCount() const { return static_cast<int32_t>(m_AlphaTextures.size()); }
    const std::vector<PPtr<Texture2D>>& GetAlphaTextureReferences() const { return m_AlphaTextures; }
    std::vector<PPtr<Texture2D>>& GetAlphaTextureReferences() { return m_AlphaTextures; }

    /// Replaces the layers: alpha textures are added (the first full weight for layer 0) or destroyed to make
    /// ceil(layers / 4), then the base map is blended again. Users are not told.
    void SetSplatPrototypes(const std::vector<SplatPrototype>& splats);
    /// Alpha texture i, or null (also for an index out of range).
    Texture2D* GetAlphaTexture(int32_t index) const;

    /// map holds height rows of width cells of layer-count weights: weight k of (x + col, y + row) is
    /// map[(row * width + col) * layers + k]. The rectangle is clipped to the alpha map. Marks the base map dirty.
    void SetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height, const float* map);
    /// The mirror image; cells outside the alpha map and missing textures read 0.
    void GetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height, float* map) const;

    /// Clamped to 16..2048; every alpha texture is remade at that size with its starting weights.
    void SetAlphamapResolution(int32_t resolution);
    void SetBaseMapResolution(int32_t resolution);

    /// Blends the base map from the layers and the weights; uploads it when asked.
    void RecalculateBasemap(bool upload);
    /// RecalculateBasemap (true) when dirty; whether it did.
    bool RecalculateBasemapIfDirty();
    void UploadBasemap();
    Texture2D* GetBasemap() const { return m_Basemap; }
    bool IsBasemapDirty() const { return m_BasemapDirty; }
    void SetBasemapDirty(bool dirty) { m_BasemapDirty = dirty; }

    /// After loading: makes the list hold one alpha texture per four layers, creating those that resolve to
    /// nothing (the first with layer 0 at full weight), and marks the base map dirty.
    void CreateMissingAlphaTextures();

private:
    /// A new alpha texture of the current resolution filled with the weights of `first` (layer 0 full) or zero.
    Texture2D* CreateAlphaTexture(bool first, size_t number);
    void FillAlphaTexture(Texture2D& texture, bool first) const;
    int32_t NeededAlphaTextures() const { return (GetLayerCount() + 3) / 4; }

    TerrainData* m_Owner;
    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    Texture2D* m_Basemap = nullptr;
    bool m_BasemapDirty = true;
};

class SplatMaterialSet
{
public:
    explicit SplatMaterialSet(TerrainData* terrainData);
    ~SplatMaterialSet();
    SplatMaterialSet(const SplatMaterialSet&) = delete;
    SplatMaterialSet& operator=(const SplatMaterialSet&) = delete;

    /// The passes to draw, first pass then one add pass per further group of four layers (at least one). A
    /// shader without the tag "SplatCount" = "4" ends the list at its group.
    const std::vector<Material*>& GetSplatMaterials(int& count);
    /// A "Diffuse" material showing the base map.
    Material* GetBasemapMaterial();
    /// Destroys every cached material (not the shaders).
    void Cleanup();

private:
    void LoadShaders();

    TerrainData* m_TerrainData;
    Shader* m_DiffuseShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    // One per group of four layers; grows with the layer count.
    std::vector<Material*> m_SplatMaterials;
    Material* m_BasemapMaterial = nullptr;
};
