// The terrain importer: a square greyscale PNG of 8 or 16 bits becomes the heights of a terrain asset. Its side
// must be a heightmap's, 2^n + 1 from 33 to 4097; column x of the picture is the heightmap's x and row r its
// y = side - 1 - r, so north is up. Values map to samples by round(v x 32766 / 65535) (8 bits: / 255).
//
// The source's fields are read into the terrain data first, so the scale beside the import
// (`m_Heightmap: {m_Scale: [...]}`) is the one the patch errors are measured with; levels, errors and height
// ranges come from the heightmap's own code.
//
// Given in place, `import: {heightmap: Terrain/Hills.png, details: [Terrain/Grass.png, ...]}` also paints the
// detail layers: one 8-bit greyscale PNG per prototype, in prototype order, whose side is the detail resolution
// (m_PatchCount x m_PatchSamples) and whose value / 16 is the count of objects on each sample, oriented like
// the heightmap.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/ContentBuilder/AssetImporter.h"

#include <png.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Both ends have the form 2^n + 1: 33 = 32 + 1 and 4097 = 4096 + 1. NearestTerrainSide starts
    // at the first and doubles up to the second, so a new bound must keep that form.
    constexpr uint32_t kSmallestTerrainSide = 33;
    constexpr uint32_t kLargestTerrainSide = 4097;

    // A power of two shares no bit with the number below it, so the mask is zero just when side -
    // 1 is one: 129 gives 128 & 127 = 0, while 100 gives 99 & 98 = 98. The lower bound is tested
    // first because a side of 1 would pass the mask.
    bool IsTerrainSide(uint32_t side)
    {
        return side >= kSmallestTerrainSide && side <= kLargestTerrainSide && ((side - 1) & (side - 2)) == 0;
    }

    // Walks 33, 65, 129 and so on to 4097, and keeps the closest. For 100, 129 is 29 away and 65
    // is 35 away, so 129 wins. The comparison is strict, so a tie keeps the smaller side: 97 gives
    // 65. A side beyond either end gives that end.
    uint32_t NearestTerrainSide(uint32_t side)
    {
        uint32_t best = kSmallestTerrainSide;
        // Each distance is taken as larger minus smaller, because the values are unsigned and a
        // plain difference could wrap.
        for (uint32_t candidate = kSmallestTerrainSide; candidate <= kLargestTerrainSide;
             candidate = (candidate - 1) * 2 + 1)
            if ((side > candidate ? side - candidate : candidate - side) < (side > best ? side - best : best - side))
                best = candidate;
        return best;
    }

    // Holds a reference to the file's bytes, so the vector must outlive the reading. The position
    // counts the bytes already handed to libpng and never passes the size.
    struct PNGReadSource
    {
        const std::vector<uint8_t>& bytes;
        size_t position = 0;
    };

    void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
    {
        auto* source = static_cast<PNGReadSource*>(png_get_io_ptr(png));
        // Comparing with what is left, instead of adding count to the position, cannot overflow.
        // png_error does not return: it ends in JumpOnError, so the copy below runs only when
        // enough bytes remain.
        if (count > source->bytes.size() - source->position)
            png_error(png, "the file ends early");
        std::memcpy(out, source->bytes.data() + source->position, count);
        source->position += count;
    }

    void QuietWarning(png_structp, png_const_charp) {}
    /// The reason is ours to give: libpng's own is not printed.
    [[noreturn]] void JumpOnError(png_structp png, png_const_charp)
    {
        // libpng requires that an error handler never returns. The jump makes the setjmp of the
        // decoder that is running return 1, and that decoder then gives the reason.
        png_longjmp(png, 1);
    }

    /// The grid of samples (sample (x, y) at x * side + y) of a greyscale PNG; false with the reason otherwise.
    /// Rows are read one at a time, so libpng's jump on a damaged file leaves nothing that needs freeing.
    bool DecodeHeightPNG(const std::vector<uint8_t>& bytes, std::vector<int16_t>& samples, uint32_t& side,
                         std::string& reason)
    {
        // The length is tested first, because png_sig_cmp reads eight bytes. Other kinds of file
        // get their own message here, before any libpng structure exists.
        if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        {
            reason = "the file is not a PNG picture";
            return false;
        }
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, QuietWarning);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        // One test covers both failures, since info is also null when png could not be created.
        // The destroy call then frees png if it exists.
        if (info == nullptr)
        {
            png_destroy_read_struct(&png, nullptr, nullptr);
            reason = "the PNG reader could not start";
            return false;
        }
        // The objects with destructors are created before setjmp, so a jump back does not skip
        // over their construction, and the return from the error branch destroys them normally.
        PNGReadSource source{bytes};
        std::vector<uint8_t> row;
        bool ok = false;
        // Must come before the first libpng call that can fail, because an error jumps to this
        // point. The branch relies only on png and info, which were set before setjmp and do not
        // change after it. It does not read ok, whose value after a jump would be unreliable.
        if (setjmp(png_jmpbuf(png)) != 0)
        {
            reason = "the PNG picture is damaged";
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        png_set_read_fn(png, &source, ReadFromMemory);
        // Reads the chunks ahead of the pixels; the size, colour type and depth below are known
        // only after it.
        png_read_info(png, info);
        const uint32_t width = png_get_image_width(png, info);
        const uint32_t height = png_get_image_height(png, info);
        const int colorType = png_get_color_type(png, info);
        const int depth = png_get_bit_depth(png, info);
        // The header is judged before any buffer is sized, so a refused picture allocates no grid
        // however large a size it declares. The first failing test gives the reason, and ok stays
        // false.
        if (colorType != PNG_COLOR_TYPE_GRAY || (depth != 8 && depth != 16))
            reason = "the picture must be greyscale of 8 or 16 bits without alpha (colour type " +
                     std::to_string(colorType) + ", " + std::to_string(depth) + " bits)";
        else if (width != height)
            reason = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; a heightmap is square, 2^n + 1 from 33 to 4097 a side: the nearest is " +
                     std::to_string(NearestTerrainSide(std::max(width, height)));
        else if (!IsTerrainSide(width))
            reason = "the picture's side is " + std::to_string(width) +
                     "; a heightmap's is 2^n + 1 from 33 to 4097: the nearest is " +
                     std::to_string(NearestTerrainSide(width));
        else if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
            reason = "the picture must not be interlaced";
        else
        {
            side = width;
            const size_t bytesPerSample = depth == 16 ? 2 : 1;
            // One row of the file as stored: a side of 33 takes 66 bytes at 16 bits and 33 bytes
            // at 8.
            row.resize(side * bytesPerSample);
            samples.assign(size_t(side) * side, 0);
            const uint32_t full = depth == 16 ? 65535 : 255;
            // A single pass over the rows gives the whole picture only because interlaced files
            // were refused above.
            for (uint32_t r = 0; r < side; ++r)
            {
                png_read_row(png, row.data(), nullptr);
                // PNG rows run from the top down, and y runs north. With a side of 33, row 0 lands
                // on y = 32 and row 32 on y = 0.
                const uint32_t y = side - 1 - r;
                for (uint32_t x = 0; x < side; ++x)
                {
                    // PNG stores 16-bit samples with the high byte first, so the two bytes are
                    // joined by hand and the result does not depend on the machine's byte order.
                    const uint32_t v = depth == 16 ? (uint32_t(row[2 * x]) << 8) | row[2 * x + 1] : row[x];
                    // round(v * 32766 / full) in integers.
                    const uint32_t sample = (v * 32766u * 2u + full) / (2u * full);
                    // The heightmap keeps y next to y, so x is multiplied by the side, the other
                    // way round from the detail maps. The largest sample, 32766, fits in int16_t.
                    samples[size_t(x) * side + y] = static_cast<int16_t>(sample);
                }
            }
            // Reached only when no row has jumped out, so a partly filled grid is never reported
            // as good.
            ok = true;
        }
        png_destroy_read_struct(&png, &info, nullptr);
        return ok;
    }

    /// An 8-bit greyscale PNG of the given side as counts (value / 16), map[y * side + x] with y = side - 1 - row.
    bool DecodeDetailPNG(const std::vector<uint8_t>& bytes, int32_t side, std::vector<int32_t>& map,
                         std::string& reason)
    {
        if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        {
            reason = "the file is not a PNG picture";
            return false;
        }
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, QuietWarning);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        if (info == nullptr)
        {
            png_destroy_read_struct(&png, nullptr, nullptr);
            reason = "the PNG reader could not start";
            return false;
        }
        PNGReadSource source{bytes};
        std::vector<uint8_t> row;
        bool ok = false;
        if (setjmp(png_jmpbuf(png)) != 0)
        {
            reason = "the PNG picture is damaged";
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        png_set_read_fn(png, &source, ReadFromMemory);
        png_read_info(png, info);
        const uint32_t width = png_get_image_width(png, info);
        const uint32_t height = png_get_image_height(png, info);
        const int colorType = png_get_color_type(png, info);
        const int depth = png_get_bit_depth(png, info);
        // Sixteen bits are refused here though heightmaps take them, because the loop below reads
        // one byte per pixel. The side is tested for being positive before the casts, which would
        // turn a negative one into a huge unsigned number.
        if (colorType != PNG_COLOR_TYPE_GRAY || depth != 8)
            reason = "a detail map must be greyscale of 8 bits without alpha (colour type " +
                     std::to_string(colorType) + ", " + std::to_string(depth) + " bits)";
        else if (side <= 0 || width != static_cast<uint32_t>(side) || height != static_cast<uint32_t>(side))
            reason = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; a detail map's side is the detail resolution, " + std::to_string(side);
        else if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
            reason = "the picture must not be interlaced";
        else
        {
            row.resize(width);
            map.assign(size_t(width) * width, 0);
            for (uint32_t r = 0; r < width; ++r)
            {
                png_read_row(png, row.data(), nullptr);
                const uint32_t y = width - 1 - r;
                // Dividing in integers drops the remainder: 80 gives 5 objects, 255 gives 15 and
                // anything below 16 gives none. This grid keeps x next to x, as SetLayer is given
                // it.
                for (uint32_t x = 0; x < width; ++x)
                    map[size_t(y) * width + x] = row[x] / 16;
            }
            ok = true;
        }
        png_destroy_read_struct(&png, &info, nullptr);
        return ok;
    }

    /// The in-place form: the heightmap's bytes and the detail maps' paths.
    bool ReadInPlace(ImportRequest& request, std::vector<uint8_t>& heightmap, std::vector<std::string>& details)
    {
        YAML::Node map;
        try
        {
            map = YAML::Load(std::string(request.bytes.begin(), request.bytes.end()));
        }
        catch (const YAML::Exception& exception)
        {
            request.Error("unreadable YAML: " + exception.msg);
            return false;
        }
        if (!map.IsMap() || !map["heightmap"] || !map["heightmap"].IsScalar())
        {
            request.Error("a terrain given in place names its heightmap (import: {heightmap: <PNG>, details: "
                          "[<PNG>, ...]})");
            return false;
        }
        // A misspelt key is refused instead of being passed over, which would silently leave the
        // details unpainted. A key that is not a scalar becomes an empty name and is refused too.
        for (const auto& entry : map)
        {
            const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
            if (key != "heightmap" && key != "details")
            {
                request.Error("unknown key '" + key + "' (a terrain in place takes heightmap and details)");
                return false;
            }
        }
        const YAML::Node list = map["details"];
        if (list && !list.IsSequence())
        {
            request.Error("details is a list of PNG pictures, one per detail prototype");
            return false;
        }
        // The details key is optional; without it the list of paths stays empty and PaintDetails
        // does nothing.
        if (list)
            for (const YAML::Node& item : list)
            {
                if (!item.IsScalar())
                {
                    request.Error("details is a list of PNG pictures, one per detail prototype");
                    return false;
                }
                details.push_back(item.Scalar());
            }
        // Only the heightmap is read here. The detail maps stay paths until PaintDetails knows the
        // side they must have.
        return request.ReadFile(map["heightmap"].Scalar(), heightmap);
    }

    // Needs the settings already read into the terrain, because the prototypes and the patch grid
    // come from them. False means that an error stops the import.
    bool PaintDetails(ImportRequest& request, TerrainData& terrain, const std::vector<std::string>& paths)
    {
        DetailDatabase& database = terrain.GetDetailDatabase();
        if (paths.empty())
            return true;
        // Fewer maps than prototypes are allowed, and the prototypes without one are not painted
        // here. The count is checked before any map is read.
        if (paths.size() > database.GetDetailPrototypes().size())
        {
            request.Error(std::to_string(paths.size()) + " detail maps for " +
                          std::to_string(database.GetDetailPrototypes().size()) + " detail prototypes");
            return false;
        }
        // The source's grid, made consistent (and its patches empty) by the database's own clamping.
        const int32_t samples = database.GetPatchSamples();
        // Negative settings count as zero and the product is taken in 64 bits, so large values
        // cannot overflow before the limit is applied. Two patches of 16 samples give 32.
        const int64_t resolution = int64_t(std::max(database.GetPatchCount(), 0)) * std::max(samples, 0);
        database.SetDetailResolution(static_cast<int32_t>(std::min<int64_t>(resolution, INT32_MAX)), samples);
        // Read back instead of reusing the product above, so that the maps are measured against
        // the grid the database really holds.
        const int32_t side = database.GetResolution();
        for (size_t layer = 0; layer < paths.size(); ++layer)
        {
            std::vector<uint8_t> bytes;
            if (!request.ReadFile(paths[layer], bytes))
                return false;
            std::vector<int32_t> map;
            std::string reason;
            if (!DecodeDetailPNG(bytes, side, map, reason))
            {
                request.Error("'" + paths[layer] + "': " + reason);
                return false;
            }
            // Paints the whole grid from its origin. The position in the list is the layer number,
            // so reordering the paths moves the counts to other prototypes.
            database.SetLayer(0, 0, side, side, static_cast<int32_t>(layer), map.data());
        }
        return true;
    }

    bool Import(ImportRequest& request, TerrainData& terrain)
    {
        std::vector<uint8_t> settings;
        std::string error;
        // The source's fields are encoded by the class layout and read into the object as if they
        // had been stored. When the second step fails, error is empty and the message carries no
        // detail.
        if (!EncodeFieldValue(request.Layout().root, request.Fields(), settings, error) ||
            !ReadObjectFromMemory(terrain, settings, 0))
        {
            request.Error("the terrain's settings could not be read" + (error.empty() ? "" : ": " + error));
            return false;
        }
        std::vector<uint8_t> heightBytes;
        std::vector<std::string> details;
        if (request.InPlace() && !ReadInPlace(request, heightBytes, details))
            return false;
        std::vector<int16_t> samples;
        uint32_t side = 0;
        // In place, the request's own bytes are the YAML map, so the picture is the file that
        // ReadInPlace fetched; otherwise those bytes are the picture.
        if (!DecodeHeightPNG(request.InPlace() ? heightBytes : request.bytes, samples, side, error))
        {
            request.Error(error);
            return false;
        }
        Heightmap& heightmap = terrain.GetHeightmap();
        // The side is set before the samples are handed over, because the flat list does not tell
        // its own shape.
        heightmap.SetResolution(static_cast<int32_t>(side));
        if (!heightmap.SetRawHeights(samples))
        {
            request.Error("the heights could not be stored");
            return false;
        }
        if (!PaintDetails(request, terrain, details))
            return false;
        std::vector<uint8_t> stored;
        // Writes the finished terrain out and decodes it back over the request's fields, which is
        // how the heights and counts reach the build. It must stay last: changes made to the
        // terrain after it would be lost.
        if (!WriteObjectToMemory(terrain, stored, 0) ||
            !DecodeFieldValue(request.Layout().root, stored.data(), stored.size(), request.Fields(), error))
        {
            request.Error("the terrain could not be built" + (error.empty() ? "" : ": " + error));
            return false;
        }
        return true;
    }
} // namespace

bool ImportTerrainData(ImportRequest& request)
{
    TerrainData* terrain = static_cast<TerrainData*>(Object::CreateByClassID(TerrainData::kClassID));
    if (terrain == nullptr)
    {
        request.Error("no terrain class in this build");
        return false;
    }
    // Import has many early returns, so the object is created and deleted out here, and one
    // deletion serves them all.
    const bool imported = Import(request, *terrain);
    Object::DeleteWithAllocator(terrain);
    return imported;
}
