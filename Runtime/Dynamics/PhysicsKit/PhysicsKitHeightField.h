#pragma once
// The kit's height fields: a grid of 16-bit height samples, each with a material index, that any number of
// height-field shapes share (ShapeType::HeightField with ShapeDesc::heightField). Rows run along the shape's x
// axis and columns along its z axis; sample (row, column) lies at (row x rowScale, height x heightScale,
// column x columnScale) in the shape's frame, so the shape's origin is its first sample at height 0. Each cell is
// split into two triangles along its diagonal from (row, column) to (row + 1, column + 1).
//
// Shapes keep the samples they were made from alive: releasing the height field while shapes of it exist is safe.
// ModifySamples patches the samples every shape reads in place; LoadFromDesc gives the height field new samples,
// which only shapes made afterwards read. A shape is bounded by the height range its samples had when it was made,
// so callers make their shapes again after either change (a patched height outside that range is not met).

#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PhysicsKit
{
    /// One sample as callers describe it: the height, then the material index's low 7 bits twice, the first with
    /// bit 7 (the tessellation flag) set.
    struct HeightFieldSample
    {
        int16_t height = 0;
        uint8_t materialIndex0 = 0;
        uint8_t materialIndex1 = 0;
    };
    static_assert(sizeof(HeightFieldSample) == 4);

    /// The sample format of 16-bit heights with material indices and the tessellation flag; the only one.
    constexpr int32_t kHeightFieldFormatS16TessFlag = 1;

    struct HeightFieldDesc
    {
        uint32_t rows = 0;
        uint32_t columns = 0;
        int32_t format = kHeightFieldFormatS16TessFlag;
        /// Bytes from one sample to the next, at least sizeof(HeightFieldSample).
        uint32_t sampleStride = 0;
        /// rows x columns samples, row after row.
        const void* samples = nullptr;
        float verticalExtent = 0.0f;
        float thickness = 0.0f;
        float convexEdgeThreshold = 0.0f;
        uint32_t flags = 0;

        /// At least 2 rows and 2 columns (at most 8193 each), the one format, a stride of at least 4 bytes,
        /// samples given, finite extents.
        bool IsValid() const;
    };

    class HeightField
    {
    public:
        /// The height field of a valid description; null (after a kit error through the SDK) otherwise.
        static std::unique_ptr<HeightField> Create(SDK& sdk, const HeightFieldDesc& desc);
        HeightField(const HeightField&) = delete;
        HeightField& operator=(const HeightField&) = delete;

        /// Replaces every sample and the size; false (after a kit error, nothing changed) for an invalid one.
        bool LoadFromDesc(SDK& sdk, const HeightFieldDesc& desc);
        /// Replaces the samples of rowCount rows from firstRow and columnCount columns from firstColumn; rowStride
        /// bytes from one source row to the next, samples 4 bytes apart. False (after a kit error, nothing
        /// changed) when the rectangle leaves the grid or the source is missing.
        bool ModifySamples(SDK& sdk, int32_t firstRow, int32_t firstColumn, int32_t rowCount, int32_t columnCount,
                           uint32_t rowStride, const void* samples);

        uint32_t GetRows() const { return m_Rows; }
        uint32_t GetColumns() const { return m_Columns; }
        HeightFieldSample GetSample(uint32_t row, uint32_t column) const;
        float GetConvexEdgeThreshold() const { return m_ConvexEdgeThreshold; }

        /// The heights in the order the shapes read them (column after column), shared with every shape.
        const std::shared_ptr<std::vector<int16_t>>& GetShapeHeights() const { return m_Heights; }

    private:
        HeightField() = default;
        void Store(const HeightFieldDesc& desc);

        uint32_t m_Rows = 0;
        uint32_t m_Columns = 0;
        float m_ConvexEdgeThreshold = 0.0f;
        /// Index column x rows + row: a shape reads a column of constant z as one run.
        std::shared_ptr<std::vector<int16_t>> m_Heights;
        /// The two material bytes of each sample, index row x columns + column.
        std::vector<uint16_t> m_Materials;
    };
} // namespace PhysicsKit
