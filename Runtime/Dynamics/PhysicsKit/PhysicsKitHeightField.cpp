// The kit's height fields: their samples, checks and Bullet shapes.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitHeightField.h"

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitHeightFieldShape.h"
#include "Runtime/Math/FloatMath.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PhysicsKit
{
    namespace
    {
        // This limits each side of the grid, so a field holds at most 8193 * 8193 = 67,125,249
        // samples and the casts of its row and column counts to int cannot overflow.
        constexpr uint32_t kMaxHeightFieldSide = 8193;
        constexpr float kSmallestScale = 1.1920929e-7f;
        /// Bullet splits cells along (row + 1, column)-(row, column + 1) unless its quad edges are flipped.
        constexpr bool kSplitAlongMainDiagonal = true;

        // The sample is copied out bytewise because the caller's stride may place it at an address
        // that is not aligned for the struct, where a direct pointer read would be undefined.
        HeightFieldSample ReadSample(const void* samples, size_t offset)
        {
            HeightFieldSample sample;
            std::memcpy(&sample, static_cast<const uint8_t*>(samples) + offset, sizeof(sample));
            return sample;
        }

        // Index 0 goes in the low byte and index 1 in the high byte, so indices 3 and 5 pack to 3
        // | (5 << 8) = 1283. GetSample unpacks in the same order, so the two must change together.
        uint16_t PackMaterials(const HeightFieldSample& sample)
        {
            return static_cast<uint16_t>(sample.materialIndex0 | (sample.materialIndex1 << 8));
        }

        /// Bullet's height field over shared samples, which it keeps alive.
        class SharedHeightfieldShape final : public btHeightfieldTerrainShape
        {
        public:
            // The base class is built first and keeps only the raw data pointer. Moving the shared
            // pointer into the member afterwards leaves the vector's buffer where it is, so that
            // pointer stays good for the life of the shape.
            SharedHeightfieldShape(std::shared_ptr<std::vector<int16_t>> heights, int rows, int columns, float lowest,
                                   float highest)
                : btHeightfieldTerrainShape(rows, columns, heights->data(), 1.0f, lowest, highest, 1,
                                            kSplitAlongMainDiagonal),
                  m_Heights(std::move(heights))
            {
            }

        private:
            std::shared_ptr<std::vector<int16_t>> m_Heights;
        };

        /// The compound that places the centred Bullet grid, and owns it.
        class HeightFieldCompound final : public btCompoundShape
        {
        public:
            HeightFieldCompound(std::unique_ptr<SharedHeightfieldShape> grid, const btVector3& offset)
                : btCompoundShape(false, 1), m_Grid(std::move(grid))
            {
                // Bullet's compound stores a plain pointer to its child and never deletes it,
                // which is why m_Grid holds the ownership.
                addChildShape(btTransform(btQuaternion::getIdentity(), offset), m_Grid.get());
            }
            // The child is detached in the destructor body, while m_Grid is still alive; members
            // are destroyed only after the body has run.
            ~HeightFieldCompound() override { removeChildShapeByIndex(0); }

        private:
            std::unique_ptr<SharedHeightfieldShape> m_Grid;
        };
    } // namespace

    bool HeightFieldDesc::IsValid() const
    {
        // Two samples per side are the least that form one cell. The stride may exceed the sample
        // size, which lets samples sit inside larger records, and non-finite floats are refused.
        return rows >= 2 && columns >= 2 && rows <= kMaxHeightFieldSide && columns <= kMaxHeightFieldSide &&
               format == kHeightFieldFormatS16TessFlag && sampleStride >= sizeof(HeightFieldSample) &&
               samples != nullptr && IsFinite(verticalExtent) && IsFinite(thickness) && IsFinite(convexEdgeThreshold);
    }

    std::unique_ptr<HeightField> HeightField::Create(SDK& sdk, const HeightFieldDesc& desc)
    {
        if (!desc.IsValid())
        {
            sdk.Error(ErrorCode::InvalidParameter, "SDK::CreateHeightField: the height-field description is invalid",
                      __FILE__, __LINE__);
            return nullptr;
        }
        std::unique_ptr<HeightField> field(new HeightField());
        field->Store(desc);
        return field;
    }

    bool HeightField::LoadFromDesc(SDK& sdk, const HeightFieldDesc& desc)
    {
        // Checking comes before Store, so a refused description leaves the current samples and
        // materials as they were.
        if (!desc.IsValid())
        {
            sdk.Error(ErrorCode::InvalidParameter, "HeightField::LoadFromDesc: the height-field description is invalid",
                      __FILE__, __LINE__);
            return false;
        }
        Store(desc);
        return true;
    }

    // Expects a description that has passed IsValid, since it reads the samples without further
    // checks.
    void HeightField::Store(const HeightFieldDesc& desc)
    {
        m_Rows = desc.rows;
        m_Columns = desc.columns;
        m_ConvexEdgeThreshold = desc.convexEdgeThreshold;
        // New storage: shapes made from the old samples keep reading those.
        m_Heights = std::make_shared<std::vector<int16_t>>(size_t(m_Rows) * m_Columns);
        m_Materials.assign(size_t(m_Rows) * m_Columns, 0);
        std::vector<int16_t>& heights = *m_Heights;
        for (uint32_t row = 0; row < m_Rows; ++row)
            for (uint32_t column = 0; column < m_Columns; ++column)
            {
                const size_t index = size_t(row) * m_Columns + column;
                const HeightFieldSample sample = ReadSample(desc.samples, index * desc.sampleStride);
                // Bullet reads its grid with the first dimension, here rows, varying fastest, so
                // heights are transposed while materials keep the source order. With 3 rows and 4
                // columns, the sample at row 1, column 2 comes from index 1 * 4 + 2 = 6 and its
                // height goes to slot 2 * 3 + 1 = 7.
                heights[size_t(column) * m_Rows + row] = sample.height;
                m_Materials[index] = PackMaterials(sample);
            }
    }

    bool HeightField::ModifySamples(SDK& sdk, int32_t firstRow, int32_t firstColumn, int32_t rowCount,
                                    int32_t columnCount, uint32_t rowStride, const void* samples)
    {
        // The ends are summed in 64 bits, so a large first index plus a count cannot overflow and
        // slip past the bounds test.
        const int64_t rowEnd = int64_t(firstRow) + rowCount;
        const int64_t columnEnd = int64_t(firstColumn) + columnCount;
        const bool inside = firstRow >= 0 && firstColumn >= 0 && rowCount >= 0 && columnCount >= 0 &&
                            rowEnd <= int64_t(m_Rows) && columnEnd <= int64_t(m_Columns);
        // An empty rectangle needs no samples or stride, but must still lie within the field.
        // Otherwise each source row has to hold columnCount packed samples.
        const bool sourced = (rowCount == 0 || columnCount == 0) ||
                             (samples != nullptr && rowStride >= uint64_t(columnCount) * sizeof(HeightFieldSample));
        if (!inside || !sourced)
        {
            sdk.Error(ErrorCode::InvalidParameter,
                      "HeightField::ModifySamples: the rectangle must lie inside the height field and have samples",
                      __FILE__, __LINE__);
            return false;
        }
        // Heights are overwritten in place, unlike in Store, so shapes that share this vector read
        // the new values.
        std::vector<int16_t>& heights = *m_Heights;
        for (int32_t i = 0; i < rowCount; ++i)
            for (int32_t j = 0; j < columnCount; ++j)
            {
                // Source rows are rowStride bytes apart, but samples within a row are tightly
                // packed; the description's sampleStride plays no part here.
                const HeightFieldSample sample =
                    ReadSample(samples, size_t(i) * rowStride + size_t(j) * sizeof(HeightFieldSample));
                const size_t row = size_t(firstRow + i);
                const size_t column = size_t(firstColumn + j);
                heights[column * m_Rows + row] = sample.height;
                m_Materials[row * m_Columns + column] = PackMaterials(sample);
            }
        return true;
    }

    HeightFieldSample HeightField::GetSample(uint32_t row, uint32_t column) const
    {
        HeightFieldSample sample;
        // An out-of-range position yields a default-constructed sample and reports no error.
        if (row >= m_Rows || column >= m_Columns)
            return sample;
        sample.height = (*m_Heights)[size_t(column) * m_Rows + row];
        const uint16_t materials = m_Materials[size_t(row) * m_Columns + column];
        sample.materialIndex0 = static_cast<uint8_t>(materials & 0xFF);
        sample.materialIndex1 = static_cast<uint8_t>(materials >> 8);
        return sample;
    }

    bool IsValidHeightFieldShape(const ShapeDesc& desc)
    {
        // The height scale must be positive, while row and column scales may be negative and are
        // tested by magnitude. The low seven bits of materialIndexHighBits must be clear: 0x80
        // passes, 0x81 does not.
        return desc.heightField != nullptr && IsFinite(desc.heightScale) && desc.heightScale > kSmallestScale &&
               IsFinite(desc.rowScale) && std::fabs(desc.rowScale) > kSmallestScale && IsFinite(desc.columnScale) &&
               std::fabs(desc.columnScale) > kSmallestScale && (desc.materialIndexHighBits & 0x7F) == 0 &&
               desc.holeMaterial <= 0x7F && desc.typeFlags <= MeshShapeFlag::kSmoothSphereCollisions;
    }

    // Expects a description accepted by IsValidHeightFieldShape, as the height field is
    // dereferenced unchecked.
    std::unique_ptr<btCollisionShape> MakeHeightFieldShape(const ShapeDesc& desc)
    {
        const HeightField& field = *desc.heightField;
        const int rows = static_cast<int>(field.GetRows());
        const int columns = static_cast<int>(field.GetColumns());
        // Bullet bounds the grid by the height range it is given: the range the samples have now, so that rays and
        // the broad phase meet a box no taller than the terrain.
        const std::vector<int16_t>& heights = *field.GetShapeHeights();
        const auto range = std::minmax_element(heights.begin(), heights.end());
        const float lowest = static_cast<float>(*range.first);
        const float highest = static_cast<float>(*range.second);
        auto grid = std::make_unique<SharedHeightfieldShape>(field.GetShapeHeights(), rows, columns, lowest, highest);
        // Rows run along x, heights along y and columns along z, matching the up axis of 1 given
        // to Bullet. The samples stay raw integers and are scaled only here.
        grid->setLocalScaling(btVector3(desc.rowScale, desc.heightScale, desc.columnScale));
        // Bullet centres the grid on the middle of its bounds, so this offset moves row 0, column
        // 0, height 0 back to the shape's origin. With 5 rows at scale 2, x runs from -4 to 4 and
        // an offset of 4 makes it 0 to 8; heights from -100 to 300 at scale 0.01 need 0.5 * 200 *
        // 0.01 = 1. A negative scale flips its offset too.
        const btVector3 offset(0.5f * float(rows - 1) * desc.rowScale, 0.5f * (lowest + highest) * desc.heightScale,
                               0.5f * float(columns - 1) * desc.columnScale);
        return std::make_unique<HeightFieldCompound>(std::move(grid), offset);
    }
} // namespace PhysicsKit
