#pragma once
// Precomputed visibility of a level, decoded once from the scene's stored stream: view cells that partition part
// of the level, a bit matrix of which object groups each cell group sees, the level's static renderers by object
// index, and two k-d trees, one locating the cell of a point and one mapping space to object indices. Culling
// asks which cell holds the camera, which static objects a cell sees and whether a box is visible from it.
//
// The stream comes from a file: decoding checks every count against the bits that remain, every tree index
// against its tree, and the size of what it builds, so a damaged stream is refused instead of read past its end.
// Queries allocate nothing. Main thread only.

#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PVSData
{
public:
    static constexpr uint32_t kVersion = 5;
    /// A stream may claim any size; a visibility matrix of more bits than this is refused rather than allocated.
    static constexpr uint64_t kMaxMatrixBits = uint64_t(1) << 28;

    /// Fills the structure from the stream. False for another version (`error` empty) or a damaged stream
    /// (`error` says what is wrong); the structure is then empty. A matrix above `maxMatrixBits` counts as damaged.
    bool Decode(const uint8_t* bytes, size_t size, std::string& error, uint64_t maxMatrixBits = kMaxMatrixBits);

    /// The view cell holding the position; -1 outside the covered region.
    int GetCellIndex(const Vector3f& position) const;
    /// Whether the object's group is seen from the cell's group; false for indices past the tables or absent
    /// entries.
    bool IsVisible(uint32_t object, uint32_t cell) const;
    /// The ids (indices in the scene's static renderer array) of the static objects seen from the cell; every
    /// static object for a cell outside the cells.
    void GetVisibleObjects(int cell, std::vector<uint32_t>& out) const;
    /// Whether any region the box overlaps is seen from the cell; true outside the cells, without a target tree
    /// and for a box that leaves the covered region.
    bool IsBoxVisible(int cell, const Vector3f& min, const Vector3f& max) const;

    uint32_t GetCellCount() const { return m_CellCount; }
    uint32_t GetStaticObjectCount() const { return static_cast<uint32_t>(m_StaticObjectIds.size()); }

    struct Node
    {
        bool leaf = true;
        uint8_t axis = 0;
        uint32_t first = 0;
        uint32_t second = 0;
        float split = 0.0f;
        uint32_t value = 0;
    };

private:
    bool MatrixBit(uint32_t column, uint32_t row) const;
    bool BoxTest(uint32_t node, int cell, const Vector3f& centre, const Vector3f& extent) const;

    uint32_t m_Columns = 0;
    uint32_t m_Rows = 0;
    uint32_t m_ObjectCount = 0;
    uint32_t m_CellCount = 0;
    Vector3f m_Min;
    Vector3f m_Max;
    std::vector<int32_t> m_CellRows;
    std::vector<int32_t> m_ObjectColumns;
    std::vector<uint32_t> m_StaticObjectIds;
    std::vector<uint8_t> m_Matrix;
    std::vector<Node> m_ViewTree;
    std::vector<Node> m_TargetTree;
};
