#pragma once
// What the mesh importer's forms hand to the one step that builds the mesh through the engine's setters.

#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Tools/ContentBuilder/AssetImporter.h"

#include <cstdint>
#include <string>
#include <vector>

struct ImportedMeshData
{
    std::vector<Vector3f> positions;
    /// Empty channels are left out; without normals they are recalculated.
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBAf> colors;
    /// Triangle lists, one per sub-mesh, every index below the vertex count.
    std::vector<std::vector<uint32_t>> subMeshes;
    /// One per vertex, or empty for a mesh without skin; every bone below the bind-pose count.
    std::vector<BoneInfluence> boneWeights;
    std::vector<Matrix4x4f> bindPoses;
};

/// Reads OBJ text into `data`: what the file importer stores, readable without a build. False, with `error` naming
/// the line where it can, when the text is no mesh.
bool ReadOBJMesh(const std::string& text, ImportedMeshData& data, std::string& error);

/// Builds the mesh named by the asset's "m_Name" from `data` and writes it into the request's fields. False, after
/// an error, when the engine refuses it.
bool StoreImportedMesh(ImportRequest& request, const ImportedMeshData& data);

/// The import given in place: `{primitive: <shape>, ...}` or inline `positions`, `subMeshes` and channels.
bool ImportMeshInPlace(ImportRequest& request);
