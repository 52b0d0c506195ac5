// The mesh importer: an OBJ file becomes a mesh through the engine's own setters (a shape or inline lists given in
// place are MeshInPlaceImport.cpp's).
//
// One sub-mesh per material group (in the order the groups first appear). The file's right-handed space is turned
// into the engine's left-handed one by negating x. The mirror keeps how a face looks from outside, so its
// counter-clockwise corners still run counter-clockwise there: each triangle is reversed as well, to give the
// engine's clockwise fronts. Normals are taken from the file (x negated too), or recalculated when it has none.
//
// The file comes from outside: before the parser runs, every face line is checked here (at least 3 vertices,
// every index naming an existing position, uv and normal), and the count of distinct corners is held below the
// mesh's 65536; each failure names its line.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tools/ContentBuilder/AssetImporter.h"
#include "Tools/ContentBuilder/MeshImportData.h"

#include <tiny_obj_loader.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
    struct Corner
    {
        int position = -1;
        int uv = -1;
        int normal = -1;
        auto Key() const { return std::tie(position, uv, normal); }
        bool operator<(const Corner& other) const { return Key() < other.Key(); }
    };

    /// What the line scan found: the material group of each face, in face order.
    struct ScanResult
    {
        std::vector<std::string> groupNames;
        std::vector<uint32_t> faceGroups;
        std::vector<std::vector<Corner>> faces;
    };

    /// One OBJ index (1-based, or negative from the end) to a 0-based one; -1 when it names nothing.
    int ResolveIndex(std::string_view text, size_t count)
    {
        long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value == 0)
            return -1;
        const long resolved = value > 0 ? value - 1 : static_cast<long>(count) + value;
        return resolved >= 0 && resolved < static_cast<long>(count) ? static_cast<int>(resolved) : -1;
    }

    bool Scan(const std::string& text, ScanResult& result, std::string& error)
    {
        size_t positions = 0, uvs = 0, normals = 0;
        std::map<Corner, uint32_t> distinct;
        std::map<std::string, uint32_t> groups;
        uint32_t currentGroup = 0;
        bool anyGroup = false;
        std::istringstream lines(text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number)
        {
            std::istringstream words(line);
            std::string keyword;
            words >> keyword;
            const std::string where = "line " + std::to_string(number) + ": ";
            if (keyword == "v")
                ++positions;
            else if (keyword == "vt")
                ++uvs;
            else if (keyword == "vn")
                ++normals;
            else if (keyword == "usemtl")
            {
                std::string name;
                words >> name;
                auto [found, added] = groups.emplace(name, static_cast<uint32_t>(result.groupNames.size()));
                if (added)
                    result.groupNames.push_back(name);
                currentGroup = found->second;
                anyGroup = true;
            }
            else if (keyword == "f")
            {
                std::vector<Corner> face;
                std::string word;
                while (words >> word)
                {
                    Corner corner;
                    const size_t slash1 = word.find('/');
                    const size_t slash2 = slash1 == std::string::npos ? std::string::npos : word.find('/', slash1 + 1);
                    const std::string_view all(word);
                    corner.position = ResolveIndex(all.substr(0, slash1), positions);
                    bool bad = corner.position < 0;
                    if (slash1 != std::string::npos)
                    {
                        const std::string_view uv = all.substr(
                            slash1 + 1, slash2 == std::string::npos ? std::string::npos : slash2 - slash1 - 1);
                        if (!uv.empty())
                            bad |= (corner.uv = ResolveIndex(uv, uvs)) < 0;
                        if (slash2 != std::string::npos)
                            bad |= (corner.normal = ResolveIndex(all.substr(slash2 + 1), normals)) < 0;
                    }
                    if (bad)
                    {
                        error = where + "the face corner '" + word + "' names a vertex that does not exist";
                        return false;
                    }
                    face.push_back(corner);
                    if (distinct.emplace(corner, static_cast<uint32_t>(distinct.size())).second &&
                        distinct.size() > static_cast<size_t>(Mesh::kMaxVertices))
                    {
                        error = where + "the mesh has more than 65535 vertices";
                        return false;
                    }
                }
                if (face.size() < 3)
                {
                    error = where + "a face needs at least 3 vertices";
                    return false;
                }
                if (!anyGroup && result.groupNames.empty())
                    result.groupNames.push_back("");
                result.faces.push_back(std::move(face));
                result.faceGroups.push_back(anyGroup ? currentGroup : 0);
            }
        }
        if (result.faces.empty())
        {
            error = "the file has no faces";
            return false;
        }
        return true;
    }

    Mesh* NewMesh()
    {
        return static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
    }
} // namespace

bool ReadOBJMesh(const std::string& text, ImportedMeshData& data, std::string& error)
{
    ScanResult scan;
    if (!Scan(text, scan, error))
        return false;

    // The scan checked every index; the parser supplies the numbers.
    tinyobj::ObjReader reader;
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.vertex_color = false;
    if (!reader.ParseFromString(text, std::string(), config))
    {
        error = "the file cannot be read: " + reader.Error();
        return false;
    }
    const tinyobj::attrib_t& attrib = reader.GetAttrib();

    std::map<Corner, uint32_t> vertexOf;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    bool anyNormal = false, anyUV = false;
    std::vector<std::vector<uint32_t>> groupIndices(scan.groupNames.size());
    for (size_t f = 0; f < scan.faces.size(); ++f)
    {
        std::vector<uint32_t> corners;
        for (const Corner& corner : scan.faces[f])
        {
            auto [found, added] = vertexOf.emplace(corner, static_cast<uint32_t>(positions.size()));
            if (added)
            {
                const size_t p = static_cast<size_t>(corner.position) * 3;
                if (p + 2 >= attrib.vertices.size())
                {
                    error = "the parser disagrees with the face lines";
                    return false;
                }
                positions.emplace_back(-attrib.vertices[p], attrib.vertices[p + 1], attrib.vertices[p + 2]);
                Vector3f normal(0, 0, 0);
                const size_t n = static_cast<size_t>(corner.normal) * 3;
                if (corner.normal >= 0 && n + 2 < attrib.normals.size())
                {
                    normal = Vector3f(-attrib.normals[n], attrib.normals[n + 1], attrib.normals[n + 2]);
                    anyNormal = true;
                }
                normals.push_back(normal);
                Vector2f uv(0, 0);
                const size_t t = static_cast<size_t>(corner.uv) * 2;
                if (corner.uv >= 0 && t + 1 < attrib.texcoords.size())
                {
                    uv = Vector2f(attrib.texcoords[t], attrib.texcoords[t + 1]);
                    anyUV = true;
                }
                uvs.push_back(uv);
            }
            corners.push_back(found->second);
        }
        // A polygon becomes a fan around its first corner, each triangle reversed to a clockwise front.
        std::vector<uint32_t>& indices = groupIndices[scan.faceGroups[f]];
        for (size_t k = 1; k + 1 < corners.size(); ++k)
            indices.insert(indices.end(), {corners[0], corners[k + 1], corners[k]});
    }

    data = ImportedMeshData();
    data.positions = std::move(positions);
    if (anyUV)
        data.uv = std::move(uvs);
    if (anyNormal)
        data.normals = std::move(normals);
    data.subMeshes = std::move(groupIndices);
    return true;
}

bool ImportMesh(ImportRequest& request)
{
    if (request.InPlace())
        return ImportMeshInPlace(request);
    ImportedMeshData data;
    std::string error;
    if (!ReadOBJMesh(std::string(request.bytes.begin(), request.bytes.end()), data, error))
    {
        request.Error(error);
        return false;
    }
    return StoreImportedMesh(request, data);
}

namespace
{
    /// Quantising is lossy, and quantising what a read gave back can move a range by a step: the stored form
    /// becomes one that a read and a write keep, so that the build's read-back check holds.
    bool SettleQuantisedForm(std::vector<uint8_t>& stored)
    {
        constexpr int kMaxGenerations = 8;
        for (int generation = 0; generation < kMaxGenerations; ++generation)
        {
            Mesh* reread = NewMesh();
            std::vector<uint8_t> again;
            const bool ok =
                reread != nullptr && ReadObjectFromMemory(*reread, stored, 0) && WriteObjectToMemory(*reread, again, 0);
            if (reread != nullptr)
                Object::DeleteWithAllocator(reread);
            if (!ok)
                return false;
            if (again == stored)
                return true;
            stored.swap(again);
        }
        return true;
    }
} // namespace

bool StoreImportedMesh(ImportRequest& request, const ImportedMeshData& data)
{
    Mesh* mesh = NewMesh();
    if (mesh == nullptr)
    {
        request.Error("no mesh class in this build");
        return false;
    }
    FieldValue* name = request.Field("m_Name", FieldShape::Text);
    if (name == nullptr)
    {
        Object::DeleteWithAllocator(mesh);
        return false;
    }
    mesh->SetName(name->text.c_str());
    // The level the source gives decides the stored form of the channels, so it must be known before they are.
    const FieldValue* compressionField = request.Field("m_MeshCompression", FieldShape::Value);
    const uint8_t compression = compressionField != nullptr ? static_cast<uint8_t>(compressionField->bits) : 0;
    mesh->SetMeshCompression(compression);
    const int count = static_cast<int>(data.positions.size());
    bool ok = mesh->SetVertices(data.positions.data(), count);
    if (!data.uv.empty())
        ok &= mesh->SetUV(data.uv.data(), static_cast<int>(data.uv.size()));
    if (!data.colors.empty())
        ok &= mesh->SetColors(data.colors.data(), static_cast<int>(data.colors.size()));
    mesh->SetSubMeshCount(static_cast<uint32_t>(data.subMeshes.size()));
    for (size_t g = 0; g < data.subMeshes.size(); ++g)
        ok &= mesh->SetIndices(data.subMeshes[g].data(), static_cast<uint32_t>(data.subMeshes[g].size()),
                               static_cast<uint32_t>(g), false);
    if (!data.boneWeights.empty())
        ok &= mesh->SetBoneWeights(data.boneWeights.data(), static_cast<int>(data.boneWeights.size()));
    if (!data.bindPoses.empty())
        mesh->SetBindPoses(data.bindPoses.data(), static_cast<int>(data.bindPoses.size()));
    if (!data.normals.empty())
        ok &= mesh->SetNormals(data.normals.data(), static_cast<int>(data.normals.size()));
    else
        mesh->RecalculateNormals();
    mesh->RecalculateBounds();

    std::vector<uint8_t> stored;
    std::string error;
    ok = ok && WriteObjectToMemory(*mesh, stored, 0);
    Object::DeleteWithAllocator(mesh);
    if (ok && compression != 0)
        ok = SettleQuantisedForm(stored);
    ok = ok && DecodeFieldValue(request.Layout().root, stored.data(), stored.size(), request.Fields(), error);
    if (!ok)
    {
        request.Error("the mesh could not be built" + (error.empty() ? std::string() : ": " + error));
        return false;
    }
    return true;
}
