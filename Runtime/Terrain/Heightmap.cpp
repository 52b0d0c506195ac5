/*
 * Holds a terrain's square grid of 16-bit heights and answers height, normal and steepness queries
 * from it. A pyramid of patches sits on the samples, with a height range and a geometric error per
 * patch, for drawing the ground at several levels of detail. The edits write samples, bring the
 * patch data and the physics height field up to date, and notify the owner last. Samples are
 * stored one x after another, with y running fastest, while the float arrays passed in and out run
 * x fastest. Patch data may be indexed only while IsConsistent holds.
 */
#include "Runtime/Terrain/Heightmap.h"

#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr float kInverseMaxHeight = 1.0f / static_cast<float>(Heightmap::kMaxHeight);
    // Marks a patch whose error is still to be computed. UpdatePatch yields the largest of finite
    // differences, so a computed error is not mistaken for it.
    constexpr float kDelayedError = std::numeric_limits<float>::infinity();

    // Rounds the patch count up to a power of two and takes its exponent, with a minimum of 1.
    // Taking 17 samples and 16 cells a patch, 513 gives 30 patches, rounded up to 32, so 5 levels
    // and a side of 16 * 32 + 1 = 513.
    int32_t LevelsFor(int32_t resolution)
    {
        const int32_t cells = resolution / Heightmap::kPatchSize;
        return std::max(HighestBit(NextPowerOfTwo(static_cast<uint32_t>(std::max(cells, 0)))), 1);
    }

    int32_t SideOfLevels(int32_t levels)
    {
        // Neighbouring patches share their border samples, so the side is the cell count plus one
        // closing sample.
        return (Heightmap::kPatchCells << levels) + 1;
    }

    /// The sample a normalized height stores: rounded half up (toward minus infinity below 0), then clamped.
    int16_t QuantizeHeight(float value)
    {
        float v = value * static_cast<float>(Heightmap::kMaxHeight) + 0.5f;
        // Only NaN differs from itself. It has to be caught here, since the clamp would let it
        // through to the integer cast.
        if (!(v == v))
            return 0;
        if (v < 0.0f)
            v -= 0.99999994f;
        // Clamping comes before the cast because converting a float outside the integer's range is
        // undefined; infinities end up at the limits here.
        v = std::clamp(v, 0.0f, static_cast<float>(Heightmap::kMaxHeight));
        return static_cast<int16_t>(static_cast<int32_t>(v));
    }
} // namespace

Heightmap::Heightmap(TerrainData* owner) : m_Owner(owner) {}

Heightmap::~Heightmap()
{
    // The terrain data told its users first, so the colliders let go of their shapes; unlink any left.
    m_Colliders.clear();
    ReleaseNxHeightField();
}

// [SECTION] Queries

int32_t Heightmap::GetAdjustedSize(int32_t resolution)
{
    // Gives the side SetResolution would really create for this request, without changing the
    // grid.
    return SideOfLevels(LevelsFor(resolution));
}

// m_Scale.x and m_Scale.z are the spacing between samples, but m_Scale.y is the height of a
// full-scale sample. A side of 33 samples spaced 2 apart measures 32 * 2 = 64.
Vector3f Heightmap::GetSize() const
{
    return Vector3f(static_cast<float>(m_Width - 1) * m_Scale.x, m_Scale.y,
                    static_cast<float>(m_Height - 1) * m_Scale.z);
}

// Coordinates off the grid read the nearest edge sample. The interpolation and normal code depends
// on this when it asks for neighbours at x - 1 or x + 1.
int16_t Heightmap::GetRawHeight(int32_t x, int32_t y) const
{
    // An empty grid has no edge sample to clamp to, and std::clamp needs its lower bound not to
    // exceed its upper one.
    if (m_Width <= 0 || m_Height <= 0)
        return 0;
    x = std::clamp(x, 0, m_Width - 1);
    y = std::clamp(y, 0, m_Height - 1);
    return m_Heights[static_cast<size_t>(x) * m_Height + y];
}

float Heightmap::GetHeight(int32_t x, int32_t y) const
{
    return static_cast<float>(GetRawHeight(x, y)) * (m_Scale.y * kInverseMaxHeight);
}

// Takes u and v as fractions of the side, 0 to 1, and interpolates on one of the two triangles of
// a cell, split along the diagonal from (x, y) to (x + 1, y + 1). At u = 1 the cell starts on the
// last sample with tx = 0, and its outer neighbours clamp to the edge.
float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float fx = u * static_cast<float>(m_Width - 1);
    const float fy = v * static_cast<float>(m_Height - 1);
    const int32_t x = static_cast<int32_t>(fx);
    const int32_t y = static_cast<int32_t>(fy);
    const float tx = fx - static_cast<float>(x);
    const float ty = fy - static_cast<float>(y);
    const float h00 = GetHeight(x, y);
    // Walks along x first, then along y at x + 1. With corners h00 = 0, h10 = 2, h11 = 4 and tx =
    // 0.75, ty = 0.25, the height is 0 + 1.5 + 0.5 = 2.
    if (tx > ty)
        return h00 + tx * (GetHeight(x + 1, y) - h00) + ty * (GetHeight(x + 1, y + 1) - GetHeight(x + 1, y));
    return h00 + tx * (GetHeight(x + 1, y + 1) - GetHeight(x, y + 1)) + ty * (GetHeight(x, y + 1) - h00);
}

// Takes the height differences across the sample's eight neighbours, with the middle row or column
// weighted double. Ground rising along x gives a positive dx and so a normal leaning toward
// negative x.
Vector3f Heightmap::ComputeSampleNormal(int32_t x, int32_t y) const
{
    const float dx = (GetHeight(x + 1, y - 1) + 2.0f * GetHeight(x + 1, y) + GetHeight(x + 1, y + 1)) -
                     (GetHeight(x - 1, y - 1) + 2.0f * GetHeight(x - 1, y) + GetHeight(x - 1, y + 1));
    const float dz = (GetHeight(x - 1, y + 1) + 2.0f * GetHeight(x, y + 1) + GetHeight(x + 1, y + 1)) -
                     (GetHeight(x - 1, y - 1) + 2.0f * GetHeight(x, y - 1) + GetHeight(x + 1, y - 1));
    return NormalizeFast(Vector3f(-dx / m_Scale.x, 5.0f, -dz / m_Scale.z));
}

// Blends the normals of the cell's four corners, along x and then along y. A blend of unit vectors
// is generally shorter than 1, hence the second normalization.
Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float fx = u * static_cast<float>(m_Width - 1);
    const float fy = v * static_cast<float>(m_Height - 1);
    const int32_t x = static_cast<int32_t>(fx);
    const int32_t y = static_cast<int32_t>(fy);
    const float tx = fx - static_cast<float>(x);
    const float ty = fy - static_cast<float>(y);
    const Vector3f bottom = Lerp(ComputeSampleNormal(x, y), ComputeSampleNormal(x + 1, y), tx);
    const Vector3f top = Lerp(ComputeSampleNormal(x, y + 1), ComputeSampleNormal(x + 1, y + 1), tx);
    return NormalizeFast(Lerp(bottom, top, ty));
}

float Heightmap::GetSteepness(float u, float v) const
{
    // Rounding can push the component slightly past 1, where acos would return NaN.
    const float y = std::clamp(GetInterpolatedNormal(u, v).y, -1.0f, 1.0f);
    return std::acos(y) * (180.0f / 3.14159265358979f);
}

// Tells whether the whole rectangle lies on the grid. Empty rectangles pass, and the sums are made
// in 64 bits so that large arguments cannot wrap around.
bool Heightmap::IsInside(int32_t xBase, int32_t yBase, int32_t width, int32_t height) const
{
    return xBase >= 0 && yBase >= 0 && width >= 0 && height >= 0 && int64_t(xBase) + width <= m_Width &&
           int64_t(yBase) + height <= m_Height;
}

// Writes heights as fractions of full scale, without m_Scale.y. The output is indexed j * width +
// i, the transpose of the stored order, and is left untouched when the rectangle is refused.
bool Heightmap::GetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, float* out) const
{
    if (!IsInside(xBase, yBase, width, height))
        return false;
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
            out[static_cast<size_t>(j) * width + i] =
                static_cast<float>(m_Heights[static_cast<size_t>(xBase + i) * m_Height + yBase + j]) *
                kInverseMaxHeight;
    return true;
}

// Level 0, the finest, comes first with 2^m_Levels patches a side, and each further level halves
// that. With 2 levels the counts are 16, 4 and 1, so patch (1, 1) of level 1 is 1 + 1 * 2 + 16 =
// 19.
int32_t Heightmap::PatchIndex(int32_t px, int32_t py, int32_t level) const
{
    int32_t index = px + py * (1 << (m_Levels - level));
    for (int32_t i = 0; i < level; ++i)
        index += (1 << (m_Levels - i)) * (1 << (m_Levels - i));
    return index;
}

// The error is in scaled height units. It reads as infinity while the patch awaits
// UpdateDelayedPatchErrors.
float Heightmap::GetPatchError(int32_t px, int32_t py, int32_t level) const
{
    // The level must be checked before PatchIndex, which uses it in shift counts.
    if (!IsConsistent() || level < 0 || level > m_Levels)
        return 0.0f;
    const size_t index = static_cast<size_t>(PatchIndex(px, py, level));
    return index < m_PrecomputedError.size() ? m_PrecomputedError[index] : 0.0f;
}

AABB Heightmap::GetPatchBounds(int32_t px, int32_t py, int32_t level) const
{
    if (!IsConsistent() || level < 0 || level > m_Levels)
        return AABB();
    const size_t index = static_cast<size_t>(PatchIndex(px, py, level));
    const float low = 2 * index + 1 < m_MinMaxPatchHeights.size() ? m_MinMaxPatchHeights[2 * index] : 0.0f;
    const float high = 2 * index + 1 < m_MinMaxPatchHeights.size() ? m_MinMaxPatchHeights[2 * index + 1] : 0.0f;
    // A patch covers twice as many cells a side at each level. At level 1 that is 32 cells, so
    // with a spacing of 2 patch px = 1 runs from 64 to 128.
    const float span = static_cast<float>(kPatchCells << level);
    const Vector3f minimum(span * px * m_Scale.x, low * m_Scale.y, span * py * m_Scale.z);
    const Vector3f maximum(span * (px + 1) * m_Scale.x, high * m_Scale.y, span * (py + 1) * m_Scale.z);
    // The box is built from its centre and half its size, not from its corners.
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// [SECTION] Patch data

void Heightmap::UpdatePatch(int32_t px, int32_t py, int32_t level)
{
    // A patch has the same number of grid points at every level; coarser levels take only every
    // step-th sample.
    const int32_t step = 1 << level;
    const int32_t x0 = kPatchCells * px * step;
    const int32_t y0 = kPatchCells * py * step;
    float grid[kPatchSize][kPatchSize];
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < kPatchSize; ++i)
        for (int32_t j = 0; j < kPatchSize; ++j)
        {
            // The grid is 16 * 2^levels + 1 a side, so every grid point is a sample (validated on load).
            grid[i][j] = GetHeight(x0 + step * i, y0 + step * j);
            low = std::min(low, grid[i][j]);
            high = std::max(high, grid[i][j]);
        }
    const size_t index = static_cast<size_t>(PatchIndex(px, py, level));
    // As fractions of the height scale; a flat terrain of scale 0 has the range 0.
    const float inverseScale = m_Scale.y != 0.0f ? 1.0f / m_Scale.y : 0.0f;
    m_MinMaxPatchHeights[2 * index] = low * inverseScale;
    m_MinMaxPatchHeights[2 * index + 1] = high * inverseScale;

    float error = 0.0f;
    // Level 0 draws every sample, so its error stays 0. For coarser levels the error is the
    // largest vertical gap between a real sample and the surface interpolated from the coarse
    // grid.
    if (level > 0)
    {
        // Every sample the patch spans is inside the grid: read them directly, as GetHeight would scale them.
        const float toHeight = m_Scale.y * kInverseMaxHeight;
        const float inverseStep = 1.0f / static_cast<float>(step);
        for (int32_t i = 0; i <= kPatchCells * step; ++i)
        {
            // Position in coarse grid units. At level 1 the step is 2, so i = 3 gives a = 1.5,
            // halfway between grid points 1 and 2.
            const float a = static_cast<float>(i) * inverseStep;
            const int32_t a0 = static_cast<int32_t>(a);
            // On the patch's far border a0 is already the last grid point, so the next one is held
            // there to stay inside the grid array.
            const int32_t a1 = std::min(a0 + 1, kPatchCells);
            const float fa = a - static_cast<float>(a0);
            // Samples with the same x are adjacent in memory, so j alone walks along y.
            const int16_t* column = &m_Heights[static_cast<size_t>(x0 + i) * m_Height + y0];
            for (int32_t j = 0; j <= kPatchCells * step; ++j)
            {
                const float b = static_cast<float>(j) * inverseStep;
                const int32_t b0 = static_cast<int32_t>(b);
                const int32_t b1 = std::min(b0 + 1, kPatchCells);
                const float fb = b - static_cast<float>(b0);
                const float drawn = fb * (fa * grid[a1][b1] + (1.0f - fa) * grid[a0][b1]) +
                                    (1.0f - fb) * (fa * grid[a1][b0] + (1.0f - fa) * grid[a0][b0]);
                error = std::max(error, std::fabs(static_cast<float>(column[j]) * toHeight - drawn));
            }
        }
    }
    m_PrecomputedError[index] = error;
}

// Refreshes the patches at every level that the changed rectangle touches. With delay they are
// only marked, and UpdateDelayedPatchErrors does the costly work later.
void Heightmap::UpdatePatchErrorsInRect(int32_t x0, int32_t y0, int32_t w, int32_t h, bool delay)
{
    // A grid never sized (or read and not yet validated) has no patch data to keep.
    if (!IsConsistent())
        return;
    for (int32_t level = 0; level <= m_Levels; ++level)
    {
        const int32_t step = 1 << level;
        const int32_t patches = 1 << (m_Levels - level);
        for (int32_t py = 0; py < patches; ++py)
            for (int32_t px = 0; px < patches; ++px)
            {
                const int32_t sx = kPatchCells * px * step;
                const int32_t sy = kPatchCells * py * step;
                // The comparisons are inclusive because border samples belong to two patches. A
                // change to sample 16 alone reaches level 0 patches 0 and 1, but not patch 2,
                // which starts at 32.
                const bool affected =
                    sx + kPatchSize * step >= x0 && x0 + w >= sx && sy + kPatchSize * step >= y0 && y0 + h >= sy;
                if (!affected)
                    continue;
                // Only the error is marked; the height range keeps its earlier values until the
                // patch is recomputed.
                if (delay)
                    m_PrecomputedError[static_cast<size_t>(PatchIndex(px, py, level))] = kDelayedError;
                else
                    UpdatePatch(px, py, level);
            }
    }
}

// Recomputes the marked patches and returns their PatchIndex values, discarding what the vector
// held. Recomputing replaces the mark, so a second call finds nothing to do.
void Heightmap::UpdateDelayedPatchErrors(std::vector<int32_t>& updated)
{
    updated.clear();
    if (!IsConsistent())
        return;
    for (int32_t level = 0; level <= m_Levels; ++level)
    {
        const int32_t patches = 1 << (m_Levels - level);
        for (int32_t py = 0; py < patches; ++py)
            for (int32_t px = 0; px < patches; ++px)
            {
                const int32_t index = PatchIndex(px, py, level);
                if (m_PrecomputedError[static_cast<size_t>(index)] != kDelayedError)
                    continue;
                UpdatePatch(px, py, level);
                updated.push_back(index);
            }
    }
}

// [SECTION] Changes

void Heightmap::MakeFlatGrid(int32_t levels)
{
    // The levels must be set before GetPatchCount is called, since the patch count follows from
    // them.
    m_Levels = levels;
    m_Width = m_Height = SideOfLevels(levels);
    m_Heights.assign(static_cast<size_t>(m_Width) * m_Height, 0);
    const size_t patches = static_cast<size_t>(GetPatchCount());
    m_PrecomputedError.assign(patches, 0.0f);
    m_MinMaxPatchHeights.assign(2 * patches, 0.0f);
}

// Discards all heights. The spacing in m_Scale stays, so the terrain's extent changes with the
// resolution until SetSize is called: at spacing 2, going from 33 to 65 samples a side turns 64
// into 128.
void Heightmap::SetResolution(int32_t resolution)
{
    MakeFlatGrid(LevelsFor(resolution));
    ReloadNxHeightField();
    RebuildColliders();
    NotifyUsers(1);
}

// Inverse of GetSize: 64 units over 33 samples gives a spacing of 2. The grid must have been sized
// before, because the spacing divides by the side minus one.
void Heightmap::SetSize(const Vector3f& size)
{
    m_Scale = Vector3f(size.x / static_cast<float>(m_Width - 1), size.y, size.z / static_cast<float>(m_Height - 1));
    // Patch errors are stored in scaled height units, so a new height scale makes all of them
    // stale.
    UpdatePatchErrorsInRect(0, 0, m_Width, m_Height, false);
    ReloadNxHeightField();
    RebuildColliders();
    NotifyUsers(1);
}

// Takes fractions of full scale in the layout GetHeights writes. A rectangle reaching off the grid
// changes nothing and returns false. With delayLOD the caller has to run UpdateDelayedPatchErrors
// afterwards to get real errors back.
bool Heightmap::SetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, const float* values,
                           bool delayLOD)
{
    if (!IsInside(xBase, yBase, width, height))
        return false;
    // Only an existing height field is patched; one built later takes its samples from m_Heights
    // anyway.
    const bool patchKit = m_HeightField != nullptr && width > 0 && height > 0;
    std::vector<PhysicsKit::HeightFieldSample> kitSamples(patchKit ? static_cast<size_t>(width) * height : 0);
    for (int32_t i = 0; i < width; ++i)
        for (int32_t j = 0; j < height; ++j)
        {
            const int16_t sample = QuantizeHeight(values[static_cast<size_t>(j) * width + i]);
            m_Heights[static_cast<size_t>(xBase + i) * m_Height + yBase + j] = sample;
            // The physics copy keeps the stored order, y fastest, so one run of equal x is height
            // samples long.
            if (patchKit)
                kitSamples[static_cast<size_t>(i) * height + j] = MakeKitSample(sample);
        }
    if (patchKit)
    {
        if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
            m_HeightField->ModifySamples(*sdk, xBase, yBase, width, height,
                                         static_cast<uint32_t>(height) * sizeof(PhysicsKit::HeightFieldSample),
                                         kitSamples.data());
        RebuildColliders();
    }
    // Has to follow the writes above, as the patches are computed from m_Heights.
    UpdatePatchErrorsInRect(xBase, yBase, width, height, delayLOD);
    NotifyUsers(delayLOD ? 4 : 1);
    return true;
}

// Replaces the whole grid. The samples must be in the stored order, x * m_Height + y, and match
// the current grid in number; values are clamped to 0 through kMaxHeight.
bool Heightmap::SetRawHeights(const std::vector<int16_t>& samples)
{
    if (samples.size() != m_Heights.size())
        return false;
    for (size_t i = 0; i < samples.size(); ++i)
        m_Heights[i] = std::clamp<int16_t>(samples[i], 0, kMaxHeight);
    UpdatePatchErrorsInRect(0, 0, m_Width, m_Height, false);
    ReloadNxHeightField();
    RebuildColliders();
    NotifyUsers(1);
    return true;
}

// Physics samples carry the material index they were built with, so those already in the height
// field keep the old one until they are written again, for instance by SetupPhysics.
void Heightmap::SetDefaultPhysicMaterial(PhysicMaterial* material)
{
    m_DefaultPhysicMaterial = material;
}

PhysicMaterial* Heightmap::GetDefaultPhysicMaterial() const
{
    return m_DefaultPhysicMaterial.Get();
}

bool Heightmap::IsConsistent() const
{
    // The levels first: the patch count is only defined for a known number of them.
    return m_Levels >= 1 && m_Levels <= kMaxLevels && m_Width == SideOfLevels(m_Levels) && m_Height == m_Width &&
           m_Heights.size() == static_cast<size_t>(m_Width) * m_Height &&
           m_PrecomputedError.size() == static_cast<size_t>(GetPatchCount()) &&
           m_MinMaxPatchHeights.size() == 2 * m_PrecomputedError.size();
}

// Returns false if the loaded data had to be replaced by the smallest flat grid. The message is
// logged first because MakeFlatGrid overwrites the values it reports.
bool Heightmap::ValidateAfterRead()
{
    if (IsConsistent())
        return true;
    FENRA_ERROR(FormatString("The terrain's heightmap is damaged (%d x %d samples, %d levels, %zu heights); it was "
                             "reset to a flat %d x %d grid.",
                             m_Width, m_Height, m_Levels, m_Heights.size(), SideOfLevels(1), SideOfLevels(1)));
    MakeFlatGrid(1);
    return false;
}

void Heightmap::NotifyUsers(int32_t flags) const
{
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(flags);
}

// [SECTION] Physics

PhysicsKit::MaterialIndex Heightmap::GetPhysicMaterialIndex() const
{
    const PhysicMaterial* material = m_DefaultPhysicMaterial.Get();
    if (material == nullptr || material->GetMaterialIndex() < 0)
        return 0;
    return static_cast<PhysicsKit::MaterialIndex>(material->GetMaterialIndex());
}

// Both material fields carry the low 7 bits of the index, and the first also has its top bit set:
// index 5 gives 0x85 and 0x05.
PhysicsKit::HeightFieldSample Heightmap::MakeKitSample(int16_t height) const
{
    const uint8_t low = static_cast<uint8_t>(GetPhysicMaterialIndex() & 0x7F);
    PhysicsKit::HeightFieldSample sample;
    sample.height = height;
    sample.materialIndex0 = static_cast<uint8_t>(low | 0x80);
    sample.materialIndex1 = low;
    return sample;
}

// The descriptor points into the caller's buffer, which must stay alive and unresized while the
// descriptor is in use.
PhysicsKit::HeightFieldDesc Heightmap::FillHeightFieldDesc(std::vector<PhysicsKit::HeightFieldSample>& buffer) const
{
    buffer.resize(m_Heights.size());
    for (size_t i = 0; i < m_Heights.size(); ++i)
        buffer[i] = MakeKitSample(m_Heights[i]);
    PhysicsKit::HeightFieldDesc desc;
    // Rows run along x and columns along y, matching the order of m_Heights, so the samples are
    // copied straight through.
    desc.rows = static_cast<uint32_t>(std::max(m_Width, 0));
    desc.columns = static_cast<uint32_t>(std::max(m_Height, 0));
    desc.sampleStride = sizeof(PhysicsKit::HeightFieldSample);
    desc.convexEdgeThreshold = 4.0f;
    desc.samples = buffer.empty() ? nullptr : buffer.data();
    return desc;
}

// Builds the height field on first use. The result stays owned by this object and is null when
// there is no physics SDK.
PhysicsKit::HeightField* Heightmap::GetNxHeightField()
{
    if (m_HeightField == nullptr)
        BuildNxHeightField();
    return m_HeightField.get();
}

void Heightmap::SetupPhysics()
{
    BuildNxHeightField();
    RebuildColliders();
}

void Heightmap::BuildNxHeightField()
{
    if (m_HeightField != nullptr)
    {
        // An existing height field is refilled in place, so pointers to it stay valid.
        ReloadNxHeightField();
        return;
    }
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    std::vector<PhysicsKit::HeightFieldSample> buffer;
    m_HeightField = PhysicsKit::HeightField::Create(*sdk, FillHeightFieldDesc(buffer));
}

void Heightmap::ReloadNxHeightField()
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (m_HeightField == nullptr || sdk == nullptr)
        return;
    std::vector<PhysicsKit::HeightFieldSample> buffer;
    m_HeightField->LoadFromDesc(*sdk, FillHeightFieldDesc(buffer));
}

// A later GetNxHeightField or SetupPhysics builds the height field afresh from the samples.
void Heightmap::ReleaseNxHeightField()
{
    m_HeightField.reset();
}

void Heightmap::RebuildColliders()
{
    // Making a shape again unlinks the collider and links it anew at the end: walk a copy.
    std::vector<TerrainCollider*> colliders;
    for (ColliderNode& node : m_Colliders)
        colliders.push_back(node.GetData());
    for (TerrainCollider* collider : colliders)
        collider->CreateShape(nullptr);
}
