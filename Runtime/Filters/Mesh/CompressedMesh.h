#pragma once
// CompressedMesh: the quantised form in which a mesh with a compression level stores its channels. Positions
// keep 20 bits over the mesh's range, texture coordinates 16 bits scaled to their range, normals and tangents
// their x and y in 8 bits with the sign of z (and of w) apart, bone weights in 31sts; indices keep just enough
// bits for the largest. Colours, bind poses and collision data are never quantised.
//
// Decompression trusts nothing it reads: vectors whose counts do not fit one another or the vertex count, and
// indices past the vertices, refuse the whole stream with a message and leave the mesh without geometry.

#include "Runtime/Utilities/PackedBitVector.h"

#include <cstdint>
#include <string>

class Mesh;

struct CompressedMesh
{
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntegerVector m_Weights;
    PackedIntegerVector m_NormalSigns;
    PackedIntegerVector m_TangentSigns;
    PackedIntegerVector m_BoneIndices;
    PackedIntegerVector m_Triangles;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
    }

    /// Fills every vector from the mesh's channels at the level (1 to 3 quantise alike; others pack 0 bits).
    void Compress(const Mesh& mesh, int level);
    /// Rebuilds the mesh's indices and channels. False, with the reason in `error`, when the vectors do not
    /// describe one mesh; the mesh is then left without indices and channels.
    bool Decompress(Mesh& mesh, std::string& error) const;

private:
    bool DecompressInto(Mesh& mesh, std::string& error) const;
};
