// Meshes made from what the source says instead of a file:
//
//     import: {primitive: sphere, radius: 0.5, segments: 24, rings: 16}
//     import:
//       positions: [[0, 0, 0], [0, 1, 0], [1, 0, 0]]
//       uv: [[0, 0], [0, 1], [1, 0]]                # optional, as are normals and colors
//       subMeshes: [[0, 1, 2]]                      # triangle lists, clockwise fronts
//       boneWeights: [[0], [[0, 0.5], [1, 0.5]], [1]]  # optional: per vertex a bone, or up to four [bone, weight]
//       bindPoses: [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], ...]  # 16 numbers a bone, row by row
//
// The shapes and their parameters (all optional) are listed in kShapes; the sizes are those of the engine's
// built-in meshes. The map is checked whole before anything is made, and each problem is named.

#include "Tools/ContentBuilder/MeshImportData.h"
#include "Tools/ContentBuilder/PrimitiveMeshes.h"

#include "Runtime/Filters/Mesh/LodMesh.h"

#include <yaml-cpp/yaml.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
    /// Reads the map's values, remembering the first problem.
    class InPlaceReader
    {
    public:
        // Keeps a reference to the request, which must outlive the reader. The map node is a
        // handle that shares the parsed tree, so copying it is cheap.
        InPlaceReader(ImportRequest& request, const YAML::Node& map) : m_Request(request), m_Map(map) {}

        bool Failed() const { return m_Failed; }
        // Only the first problem reaches the request; later ones merely leave the flag set.
        // Callers can therefore read several values in a row and look at Failed once, and the
        // message they get is that of the earliest check.
        void Fail(const std::string& message)
        {
            if (!m_Failed)
                m_Request.Error(message);
            m_Failed = true;
        }

        /// Every key must be one of `allowed`.
        void CheckKeys(const std::vector<std::string>& allowed, const std::string& what)
        {
            for (const auto& entry : m_Map)
            {
                // A key that is itself a list or map has no text to show, so it is reported as
                // '?', which is in none of the allowed lists.
                const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string("?");
                if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
                {
                    // The list in the message follows the order of `allowed`, as in "'radius' is
                    // not a key of a box (primitive, size)".
                    std::string list;
                    for (const std::string& name : allowed)
                        list += (list.empty() ? "" : ", ") + name;
                    Fail("'" + key + "' is not a key of " + what + " (" + list + ")");
                }
            }
        }

        // An absent key gives the fallback, which is not checked against the range. A value that
        // is present must be a finite number with low <= value <= high, both ends included;
        // otherwise the problem goes through Fail, so the result counts only while Failed is
        // false.
        float Number(const std::string& key, float fallback, float low, float high)
        {
            const YAML::Node node = Value(key);
            if (!node.IsDefined())
                return fallback;
            const std::optional<float> value = AsNumber(node);
            if (!value || !(*value >= low && *value <= high))
                Fail("'" + key + "' must be a number from " + Text(low) + " to " + Text(high));
            return value.value_or(fallback);
        }

        // Goes through Number, so the range is checked before wholeness: 2.5 with a low of 3 is
        // reported as out of range, and the second Fail is then dropped. The limits pass through
        // float, which holds whole numbers exactly up to 2^24, far above the limits used here.
        int Count(const std::string& key, int fallback, int low, int high)
        {
            const float value =
                Number(key, static_cast<float>(fallback), static_cast<float>(low), static_cast<float>(high));
            if (value != std::floor(value))
                Fail("'" + key + "' must be a whole number");
            return static_cast<int>(value);
        }

        /// A list of `n` numbers under `key`, each in (0, high].
        std::vector<float> Sizes(const std::string& key, std::vector<float> fallback, float high)
        {
            // The fallback does two jobs: it is the result when the key is absent, and its length
            // is the count of numbers a given list must have.
            const YAML::Node node = Value(key);
            if (!node.IsDefined())
                return fallback;
            std::vector<float> values;
            // The test is written as a negated "inside the range", so whatever does not compare as
            // inside is refused. Zero is refused too, as a size of 0 would flatten the shape.
            if (!ReadNumbers(node, fallback.size(), values) ||
                std::any_of(values.begin(), values.end(), [high](float v) { return !(v > 0.0f && v <= high); }))
            {
                Fail("'" + key + "' must be " + std::to_string(fallback.size()) + " numbers above 0 and at most " +
                     Text(high));
                // The fallback has the expected length, so a caller may index the result without
                // first asking Failed.
                return fallback;
            }
            return values;
        }

        /// A list of rows of `width` numbers each (positions, normals, uv, colours).
        template <class Row> std::vector<Row> Rows(const std::string& key, size_t width)
        {
            // An absent key and an empty list both give no rows and no error. Whether the rows are
            // required, and how many there must be, is for the caller to decide.
            std::vector<Row> rows;
            const YAML::Node node = Value(key);
            if (!node.IsDefined())
                return rows;
            if (!node.IsSequence())
            {
                Fail("'" + key + "' must be a list of " + std::to_string(width) + "-number entries");
                return rows;
            }
            for (size_t i = 0; i < node.size(); ++i)
            {
                // Must be a fresh vector for each entry, because ReadNumbers appends to it.
                std::vector<float> values;
                if (!ReadNumbers(node[i], width, values))
                {
                    Fail("'" + key + "' entry " + std::to_string(i) + " is not " + std::to_string(width) + " numbers");
                    // Gives up at the first bad entry and drops the rows read so far, so no
                    // shortened list can pass for a whole one.
                    return {};
                }
                Row row;
                for (size_t k = 0; k < width; ++k)
                    Component(row, k) = values[k];
                rows.push_back(row);
            }
            return rows;
        }

        /// The value under `key`, or an undefined node (never the map's own lookup, which throws or inserts).
        YAML::Node Value(const std::string& key) const
        {
            // Compares keys as text and takes the first match, so if a key is written twice the
            // earlier one counts. Keys that are not scalars are passed over.
            for (const auto& entry : m_Map)
            {
                if (entry.first.IsScalar() && entry.first.Scalar() == key)
                    return entry.second;
            }
            // Callers tell an absent key from an empty value by IsDefined: `primitive:` with
            // nothing after it is defined, though it is not a scalar.
            return YAML::Node(YAML::NodeType::Undefined);
        }

    private:
        // One overload for each row type lets Rows fill them all through the same loop; a new row
        // type needs its own overload here.
        static float& Component(Vector3f& row, size_t k) { return row[static_cast<int>(k)]; }
        static float& Component(Vector2f& row, size_t k) { return k == 0 ? row.x : row.y; }
        static float& Component(ColorRGBAf& row, size_t k) { return (&row.r)[k]; }
        static float& Component(std::array<float, 16>& row, size_t k) { return row[k]; }

        // Prints a limit for a message without the six decimals std::to_string writes.
        static std::string Text(float value)
        {
            std::string text = std::to_string(value);
            // The decimal point stops the stripping, so zeros of the whole part stay: 100000 is
            // written "100000.000000", becomes "100000." and then loses its point. 0.500000
            // becomes "0.5".
            text.erase(text.find_last_not_of('0') + 1);
            if (!text.empty() && text.back() == '.')
                text.pop_back();
            return text;
        }

        // The one place where text becomes a number for the checks. Besides text that is no number
        // it refuses .nan and .inf, which YAML accepts as floats, so callers compare finite values
        // only.
        static std::optional<float> AsNumber(const YAML::Node& node)
        {
            if (!node.IsScalar())
                return std::nullopt;
            float value = 0.0f;
            if (!YAML::convert<float>::decode(node, value) || !std::isfinite(value))
                return std::nullopt;
            return value;
        }

        // Succeeds only if the list has exactly `count` entries and all are finite numbers. On
        // failure `values` may hold the entries before the bad one, so it must not be used then.
        static bool ReadNumbers(const YAML::Node& node, size_t count, std::vector<float>& values)
        {
            if (!node.IsSequence() || node.size() != count)
                return false;
            for (size_t k = 0; k < count; ++k)
            {
                const std::optional<float> value = AsNumber(node[k]);
                if (!value)
                    return false;
                values.push_back(*value);
            }
            return true;
        }

    public:
        /// One row of "boneWeights": `[bone]` for a weight of 1, or up to four `[bone, weight]` pairs.
        bool BoneWeightRow(const YAML::Node& row, size_t index, BoneInfluence& out)
        {
            const std::string where = "'boneWeights' row " + std::to_string(index);
            // Clears what an earlier row may have left, so slots this row does not fill keep the
            // defaults of BoneInfluence.
            out = BoneInfluence();
            if (!row.IsSequence() || row.size() == 0)
            {
                Fail(where + " must be [bone] or a list of [bone, weight] pairs");
                return false;
            }
            // Shared by both forms of a row, so a bone number obeys the same rules and gives the
            // same message in each.
            auto bone = [&](const YAML::Node& node, int32_t& value)
            {
                const std::optional<float> number = AsNumber(node);
                // The upper limit keeps the conversion to int32_t defined, and whole numbers up to
                // a million are exact in a float. Whether the bone exists is checked later, in
                // ReadSkin, which knows the number of bind poses.
                if (!number || *number != std::floor(*number) || *number < 0.0f || *number > 1e6f)
                {
                    Fail(where + ": a bone must be a whole number of at least 0");
                    return false;
                }
                value = static_cast<int32_t>(*number);
                return true;
            };
            // The scalar test separates the two forms: [3] is bone 3 with weight 1, while [[3,
            // 0.5]] also has one element but is a list with one pair.
            if (row.size() == 1 && row[0].IsScalar())
            {
                out.weight[0] = 1.0f;
                return bone(row[0], out.boneIndex[0]);
            }
            // BoneInfluence has four slots, so this must come before the loop that indexes them
            // with k.
            if (row.size() > 4)
            {
                Fail(where + " has " + std::to_string(row.size()) + " [bone, weight] pairs; at most 4");
                return false;
            }
            for (size_t k = 0; k < row.size(); ++k)
            {
                if (!row[k].IsSequence() || row[k].size() != 2)
                {
                    Fail(where + " must be [bone] or a list of [bone, weight] pairs");
                    return false;
                }
                if (!bone(row[k][0], out.boneIndex[k]))
                    return false;
                const std::optional<float> weight = AsNumber(row[k][1]);
                if (!weight)
                {
                    Fail(where + ": a weight must be a finite number");
                    return false;
                }
                // Pairs keep the order in which they are written, and the same bone may come twice
                // in a row.
                out.weight[k] = *weight;
            }
            return true;
        }

    private:
        ImportRequest& m_Request;
        YAML::Node m_Map;
        bool m_Failed = false;
    };

    // Upper limit for every length a shape takes; counts have their own limits.
    constexpr float kMaxSize = 100000.0f;

    // One entry of the shape table. `keys` leaves out "primitive", which MakePrimitive adds.
    // `make` reads its parameters through the reader and may call Fail, so its geometry counts
    // only if Failed is still false afterwards.
    struct Shape
    {
        const char* name;
        std::vector<std::string> keys;
        std::function<PrimitiveGeometry(InPlaceReader&)> make;
    };

    // Built on the first call and never changed, so pointers to its entries stay valid. The order
    // of the entries is the order in which the error for an unknown shape names them.
    const std::vector<Shape>& Shapes()
    {
        static const std::vector<Shape> kShapes = {
            {"box",
             {"size"},
             [](InPlaceReader& in)
             {
                 const std::vector<float> size = in.Sizes("size", {1, 1, 1}, kMaxSize);
                 return MakeBox(Vector3f(size[0], size[1], size[2]));
             }},
            {"quad",
             {"size"},
             [](InPlaceReader& in)
             {
                 const std::vector<float> size = in.Sizes("size", {1, 1}, kMaxSize);
                 return MakeQuad(size[0], size[1]);
             }},
            {"plane",
             {"size", "cells"},
             [](InPlaceReader& in)
             {
                 const std::vector<float> size = in.Sizes("size", {10, 10}, kMaxSize);
                 const std::vector<float> cells = in.Sizes("cells", {10, 10}, 255);
                 // Sizes lets fractions such as 0.5 through. Being whole and above 0 together
                 // means at least 1 cell each way.
                 if (cells[0] != std::floor(cells[0]) || cells[1] != std::floor(cells[1]))
                     in.Fail("'cells' must be whole numbers");
                 return MakePlane(size[0], size[1], static_cast<int>(cells[0]), static_cast<int>(cells[1]));
             }},
            {"cylinder",
             {"radius", "height", "segments"},
             [](InPlaceReader& in)
             {
                 const float radius = in.Number("radius", 0.5f, 1e-6f, kMaxSize);
                 const float height = in.Number("height", 2.0f, 1e-6f, kMaxSize);
                 return MakeCylinder(radius, height, in.Count("segments", 24, 3, 1024));
             }},
            {"sphere",
             {"radius", "segments", "rings"},
             [](InPlaceReader& in)
             {
                 const float radius = in.Number("radius", 0.5f, 1e-6f, kMaxSize);
                 const int segments = in.Count("segments", 24, 3, 1024);
                 return MakeSphere(radius, segments, in.Count("rings", 16, 2, 1024));
             }},
            {"capsule",
             {"radius", "height", "segments", "rings"},
             [](InPlaceReader& in)
             {
                 const float radius = in.Number("radius", 0.5f, 1e-6f, kMaxSize);
                 const float height = in.Number("height", 2.0f, 1e-6f, kMaxSize);
                 // The height includes both round ends. With the defaults 2 and 0.5 a straight
                 // part of length 1 remains, and equality leaves none. The check also covers
                 // defaults: radius 2 alone fails, since the default height 2 is below 4.
                 if (height < 2.0f * radius)
                     in.Fail("'height' must be at least twice the radius");
                 const int segments = in.Count("segments", 24, 3, 1024);
                 return MakeCapsule(radius, height, segments, in.Count("rings", 16, 2, 1024));
             }},
        };
        return kShapes;
    }

    /// A count written as a number, whole part. Past a billion either way (or not a number) it stands for a count
    /// far beyond any mesh's: converting such a float to an integer is undefined, and the product of two such
    /// stand-ins still fits.
    int64_t WholeCount(float value)
    {
        return value > -1e9f && value < 1e9f ? static_cast<int64_t>(value) : int64_t{1} << 30;
    }

    // Works in a fixed order: find the shape, refuse unknown keys, estimate the vertices, then
    // make the geometry. The estimate must come before the making, since it is what keeps an
    // oversized grid from being built.
    bool MakePrimitive(ImportRequest& request, InPlaceReader& in, ImportedMeshData& data)
    {
        const YAML::Node kind = in.Value("primitive");
        const Shape* shape = nullptr;
        std::string names;
        // Runs through all shapes even after a match, because `names` is also the list for the
        // error message.
        for (const Shape& candidate : Shapes())
        {
            names += (names.empty() ? "" : ", ") + std::string(candidate.name);
            if (kind.IsScalar() && kind.Scalar() == candidate.name)
                shape = &candidate;
        }
        if (shape == nullptr)
        {
            request.Error("'primitive' must name one of " + names);
            return false;
        }
        std::vector<std::string> keys = shape->keys;
        // The key that selects the shape is in the map as well, so CheckKeys would refuse it
        // without this. At the front, it also leads the list in the message.
        keys.insert(keys.begin(), "primitive");
        in.CheckKeys(keys, std::string("a ") + shape->name);
        if (in.Failed())
            return false;
        // Vertex counts are checked before the shape is made, from its parameters alone.
        const auto count = [&in](const char* key, int fallback) -> int64_t
        {
            const YAML::Node node = in.Value(key);
            float value = static_cast<float>(fallback);
            // Ranges are not judged here. A value that is no number counts as the fallback and is
            // left for the shape's own reading to report.
            return node.IsScalar() && YAML::convert<float>::decode(node, value) ? WholeCount(value) : fallback;
        };
        // Stays 0 for box, quad and cylinder, which have no grid of two counts to multiply and so
        // pass the limit check.
        int64_t vertices = 0;
        const std::string name = shape->name;
        if (name == "plane")
        {
            const YAML::Node cells = in.Value("cells");
            // These defaults, and the 24 and 16 used for sphere and capsule below, repeat those in
            // kShapes. They must change together, or the estimate no longer matches the mesh that
            // is made.
            float x = 10, z = 10;
            if (cells.IsSequence() && cells.size() == 2)
            {
                YAML::convert<float>::decode(cells[0], x);
                YAML::convert<float>::decode(cells[1], z);
            }
            // A grid has one more row and column of vertices than cells: 255 by 255 cells are each
            // within their limit but need 256 * 256 = 65536 vertices, one too many.
            vertices = (WholeCount(x) + 1) * (WholeCount(z) + 1);
        }
        else if (name == "sphere")
            vertices = (count("segments", 24) + 1) * (count("rings", 16) + 1);
        else if (name == "capsule")
            vertices = (count("segments", 24) + 1) * (count("rings", 16) + count("rings", 16) % 2 + 2);
        // Needed although each count has its own limit: a sphere of 1024 segments and 1024 rings
        // would have 1025 * 1025 = 1050625 vertices. For a capsule an odd ring count is rounded up
        // to even, so 8 segments and 5 or 6 rings both give 9 * 8 = 72.
        if (vertices > Mesh::kMaxVertices)
        {
            request.Error("the " + name + " would have more than 65535 vertices");
            return false;
        }
        PrimitiveGeometry geometry = shape->make(in);
        // The shape's own reading reports bad values only through Fail, so its result may be used
        // only after this check.
        if (in.Failed())
            return false;
        data.positions = std::move(geometry.positions);
        data.normals = std::move(geometry.normals);
        data.uv = std::move(geometry.uv);
        // A shape always becomes a single sub-mesh.
        data.subMeshes = {std::move(geometry.indices)};
        return true;
    }

    /// "bindPoses" (16 numbers a bone, row-major) and "boneWeights" (one row per vertex, bones below the
    /// bind-pose count).
    bool ReadSkin(ImportRequest& request, InPlaceReader& in, ImportedMeshData& data)
    {
        // Needs data.positions to be filled already, because the weight rows are counted against
        // them.
        const std::vector<std::array<float, 16>> poses = in.Rows<std::array<float, 16>>("bindPoses", 16);
        if (in.Failed())
            return false;
        for (const std::array<float, 16>& pose : poses)
        {
            Matrix4x4f matrix;
            // Goes through Get(row, column), so the order of the numbers in the source does not
            // depend on how the matrix is stored. The translation is at places 3, 7 and 11 of the
            // 16.
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    matrix.Get(row, column) = pose[static_cast<size_t>(row * 4 + column)];
            data.bindPoses.push_back(matrix);
        }
        const YAML::Node weights = in.Value("boneWeights");
        // Bind poses without weights are accepted; weights without bind poses fail the bone check
        // below.
        if (!weights.IsDefined())
            return true;
        const size_t vertexCount = data.positions.size();
        if (!weights.IsSequence() || weights.size() != vertexCount)
        {
            request.Error("'boneWeights' needs one row per position (" + std::to_string(vertexCount) + ")");
            return false;
        }
        for (size_t v = 0; v < vertexCount; ++v)
        {
            BoneInfluence influence;
            if (!in.BoneWeightRow(weights[v], v, influence))
                return false;
            // All four slots are checked, also those a shorter row leaves at their defaults. The
            // cast to size_t turns a negative index into a huge one, so one comparison covers both
            // ends.
            for (int k = 0; k < 4; ++k)
                if (static_cast<size_t>(influence.boneIndex[k]) >= data.bindPoses.size())
                {
                    request.Error("'boneWeights' row " + std::to_string(v) + " names bone " +
                                  std::to_string(influence.boneIndex[k]) + " but there are " +
                                  std::to_string(data.bindPoses.size()) + " bind poses");
                    return false;
                }
            data.boneWeights.push_back(influence);
        }
        return true;
    }

    // Positions come first, since the channels, weights and indices are all checked against their
    // number. Problems met by the reader come through Fail, the others go straight to the request
    // with an immediate return.
    bool ReadInline(ImportRequest& request, InPlaceReader& in, ImportedMeshData& data)
    {
        in.CheckKeys({"positions", "normals", "uv", "colors", "subMeshes", "boneWeights", "bindPoses"},
                     "an inline mesh");
        data.positions = in.Rows<Vector3f>("positions", 3);
        data.normals = in.Rows<Vector3f>("normals", 3);
        data.uv = in.Rows<Vector2f>("uv", 2);
        data.colors = in.Rows<ColorRGBAf>("colors", 4);
        // One check serves the key test and the four lists before it; if several are wrong, the
        // first one is named.
        if (in.Failed())
            return false;
        const size_t vertexCount = data.positions.size();
        if (vertexCount == 0)
        {
            request.Error("an inline mesh needs 'positions'");
            return false;
        }
        // Checked before the skin and the sub-meshes are read, so that work is not done for a mesh
        // that is refused anyway.
        if (vertexCount > static_cast<size_t>(Mesh::kMaxVertices))
        {
            request.Error("the mesh has more than 65535 vertices");
            return false;
        }
        const std::pair<const char*, size_t> channels[] = {
            {"normals", data.normals.size()}, {"uv", data.uv.size()}, {"colors", data.colors.size()}};
        for (const auto& [name, size] : channels)
        {
            // An optional channel is either absent, with size 0, or has exactly one entry per
            // position.
            if (size != 0 && size != vertexCount)
            {
                request.Error("'" + std::string(name) + "' has " + std::to_string(size) + " entries for " +
                              std::to_string(vertexCount) + " positions");
                return false;
            }
        }
        if (!ReadSkin(request, in, data))
            return false;
        const YAML::Node subMeshes = in.Value("subMeshes");
        if (!subMeshes.IsSequence() || subMeshes.size() == 0)
        {
            request.Error("an inline mesh needs 'subMeshes': a list of triangle index lists");
            return false;
        }
        for (size_t s = 0; s < subMeshes.size(); ++s)
        {
            const std::string where = "sub-mesh " + std::to_string(s);
            // An empty list passes, as 0 is a multiple of 3, and gives a sub-mesh without
            // triangles. The outer list, however, must have at least one entry.
            if (!subMeshes[s].IsSequence() || subMeshes[s].size() % 3 != 0)
            {
                request.Error(where + " must be a list of indices, three a triangle");
                return false;
            }
            std::vector<uint32_t> indices;
            for (size_t i = 0; i < subMeshes[s].size(); ++i)
            {
                // Decoded as an integer, not through AsNumber, so 1.5 is refused as an index.
                // Being below vertexCount also keeps every index within 16 bits.
                uint32_t index = 0;
                if (!subMeshes[s][i].IsScalar() || !YAML::convert<uint32_t>::decode(subMeshes[s][i], index) ||
                    index >= vertexCount)
                {
                    request.Error(where + ": entry " + std::to_string(i) + " names no vertex (there are " +
                                  std::to_string(vertexCount) + ")");
                    return false;
                }
                indices.push_back(index);
            }
            data.subMeshes.push_back(std::move(indices));
        }
        return true;
    }
} // namespace

// Entry point for the map form. The key "primitive" alone decides which of the two readers runs;
// the other form's keys are then refused by CheckKeys, so the two cannot be mixed in one map.
bool ImportMeshInPlace(ImportRequest& request)
{
    YAML::Node map;
    try
    {
        // Parsing throws on malformed YAML. It is caught here so that the problem becomes an error
        // of this import and not the end of the build.
        map = YAML::Load(std::string(request.bytes.begin(), request.bytes.end()));
    }
    catch (const YAML::Exception& exception)
    {
        request.Error(std::string("cannot be read: ") + exception.what());
        return false;
    }
    if (!map.IsMap())
    {
        request.Error("expected a map");
        return false;
    }
    InPlaceReader in(request, map);
    ImportedMeshData data;
    const bool read =
        in.Value("primitive").IsDefined() ? MakePrimitive(request, in, data) : ReadInline(request, in, data);
    // Nothing is stored unless the whole map was read without a problem, so half-filled data never
    // gets as far as StoreImportedMesh.
    return read && !in.Failed() && StoreImportedMesh(request, data);
}
