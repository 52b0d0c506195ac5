#pragma once
// Turns a triangle list into one triangle strip. Triangles are joined through shared edges into strips, chosen
// greedily from the triangles with the fewest neighbours, and the strips are then linked into a single strip with
// degenerate triangles. A strip reads with the alternating rule: position i is (v[i], v[i+1], v[i+2]) for even
// i and (v[i+1], v[i], v[i+2]) for odd i; a window with two equal vertices draws nothing. Every input triangle
// comes out as a rotation of its input order where neighbours agree in orientation; one joined to a neighbour
// wound the other way comes out reversed.
//
// Usage: Init with the faces, Compute once, read the result before Destroy or the next Init. An edge shared by
// three or more triangles makes Init fail, and Compute then fails too.

#include <cstdint>
#include <vector>

class TriangleStripifier
{
public:
    struct InitParameters
    {
        uint32_t faceCount = 0;
        /// Three indices per face; the 16-bit ones are read when given.
        const uint32_t* indices32 = nullptr;
        const uint16_t* indices16 = nullptr;
    };

    struct Result
    {
        uint32_t stripCount = 0;
        const uint32_t* stripLengths = nullptr;
        const uint32_t* indices = nullptr;
    };

    /// Builds the edge adjacency; false (and nothing kept) for a non-manifold edge or no faces.
    bool Init(const InitParameters& parameters);
    /// Finds the strips and links them into one; false without a successful Init.
    bool Compute(Result& result);
    void Destroy();

    /// The face records, for tests: three vertices then three links per face (-1, or the neighbour's face in
    /// bits 0-29 with its edge number in the top two bits). Edge 0 is (A, B), 1 (A, C), 2 (B, C).
    const std::vector<uint32_t>& GetFaceRecords() const { return m_Faces; }

private:
    static constexpr uint32_t kNoLink = 0xFFFFFFFFu;

    uint32_t Vertex(uint32_t face, int k) const { return m_Faces[face * 6 + static_cast<uint32_t>(k)]; }
    uint32_t Link(uint32_t face, int edge) const { return m_Faces[face * 6 + 3 + static_cast<uint32_t>(edge)]; }
    /// The edge of the face with that vertex pair (either order), or -1.
    int FindEdge(uint32_t face, uint32_t a, uint32_t b) const;
    /// Walks from the face writing from `start`, whose two entries are the first edge; returns the vertices
    /// written, the first edge included.
    /// A face counts as visited when the real flags say so or the candidate's stamp marks it.
    uint32_t Track(uint32_t face, uint32_t start, std::vector<uint32_t>& vertices, std::vector<uint32_t>& faces,
                   const std::vector<uint8_t>& visited, std::vector<uint32_t>& stamps, uint32_t stamp) const;
    void LinkStrips(Result& result);

    bool m_HasDatabase = false;
    uint32_t m_FaceCount = 0;
    std::vector<uint32_t> m_Faces;
    std::vector<uint32_t> m_StripLengths;
    std::vector<uint32_t> m_StripVertices;
    std::vector<uint32_t> m_Connected;
    uint32_t m_ConnectedLength = 0;
};
