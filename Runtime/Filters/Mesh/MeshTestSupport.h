/*
 * Lets mesh tests watch what a mesh tells its users and check its stored form against
 * independently written bytes. Message handlers are static functions, so a process-wide map leads
 * from the receiving component back to the recorder that owns it. Meshes made through the fixture
 * are remembered by instance ID and freed after the test. A stored mesh is filled in, altered at
 * will and then turned into bytes, while the reader walks bytes with a cursor and answers with
 * zeros or short results past the end.
 */
#pragma once
// Test helpers for meshes: a fixture that makes and frees meshes, a user that records the mesh messages, a
// little-endian byte reader, and a stored mesh written field by field (so tests and fuzz seeds can corrupt any
// part of it).

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace MeshTest
{
    /// A component (the mesh collider's stand-in) linked into a mesh's user list that records what it is told.
    class MeshUser
    {
    public:
        static constexpr int32_t kUserClassID = 64;

        explicit MeshUser(Mesh& mesh)
        {
            // Handlers must be in the message tables before the mesh can send anything, and the
            // node must carry the component before it joins the list.
            RegisterHandlers();
            component = ObjectTest::Create<Fenra::Component>(kUserClassID);
            node.SetData(component);
            mesh.AddUser(node);
            Users()[component] = this;
        }
        ~MeshUser()
        {
            // Unlinks before the component is freed, so the mesh keeps no node that points to a
            // dead component. The handler may already have unlinked it.
            Users().erase(component);
            node.RemoveFromList();
            Object::DeleteWithAllocator(component);
        }
        // Users() holds this object's address and the mesh's list links the node inside it, so a
        // copy would be known to neither.
        MeshUser(const MeshUser&) = delete;
        MeshUser& operator=(const MeshUser&) = delete;

        Fenra::Component* component = nullptr;
        Mesh::UserNode node;
        std::vector<std::string> received;
        // Makes the handler drop the node during delivery, to exercise a mesh whose user list
        // shrinks while it is sending.
        bool unlinkOnMessage = false;

    private:
        static std::map<Fenra::Component*, MeshUser*>& Users()
        {
            static std::map<Fenra::Component*, MeshUser*> s_Users;
            return s_Users;
        }
        // Which picks the recorded name, so one template gives three handlers with the signature
        // the registration takes. A receiver without an entry in Users() is ignored.
        template <int Which> static void Handle(Fenra::Component* receiver, int32_t, MessageData&)
        {
            static const char* const kNames[] = {"OnDidModifyMesh", "OnDidModifyMeshBounds", "OnDidModifyMeshDelete"};
            auto found = Users().find(receiver);
            if (found == Users().end())
                return;
            found->second->received.push_back(kNames[Which]);
            if (found->second->unlinkOnMessage)
                found->second->node.RemoveFromList();
        }
        static void RegisterHandlers()
        {
            // A static local is initialised once per process, so later MeshUser objects do not
            // register again. BuildTables comes after all three registrations to take them in.
            static const bool s_Registered = []
            {
                MessageHandler::RegisterMessageHandler(kUserClassID, kDidModifyMesh, &Handle<0>, 0);
                MessageHandler::RegisterMessageHandler(kUserClassID, kDidModifyBounds, &Handle<1>, 0);
                MessageHandler::RegisterMessageHandler(kUserClassID, kDidDelete, &Handle<2>, 0);
                MessageHandler::BuildTables();
                return true;
            }();
            (void)s_Registered;
        }
    };

    /// Makes meshes and frees every one of them after the test.
    class MeshFixture : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        void TearDown() override
        {
            // Goes from newest to oldest by instance ID, not by pointer: a mesh the test has
            // deleted itself is no longer found and is skipped.
            for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
                if (Object* object = InstanceIDToObject(*it))
                    Object::DeleteWithAllocator(object);
            m_Created.clear();
        }

        Mesh* Keep(Mesh* mesh)
        {
            m_Created.push_back(mesh->GetInstanceID());
            return mesh;
        }
        Mesh* NewMesh() { return Keep(ObjectTest::Create<Mesh>(Mesh::kClassID)); }
        /// (0,0,0), (1,0,0), (0,1,0) with one 16-bit sub-mesh 0, 1, 2.
        Mesh* NewTriangle()
        {
            Mesh* mesh = NewMesh();
            const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            mesh->SetVertices(positions, 3);
            const uint16_t indices[3] = {0, 1, 2};
            mesh->SetIndices16(indices, 3, 0, false);
            return mesh;
        }

        using MeshUser = MeshTest::MeshUser;

    private:
        std::vector<int32_t> m_Created;
    };

    // Refers to the bytes without copying them, so the vector must outlive the reader.
    class ByteReader
    {
    public:
        explicit ByteReader(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
        uint32_t U32()
        {
            uint32_t value = 0;
            if (m_At + 4 <= m_Bytes.size())
                std::memcpy(&value, m_Bytes.data() + m_At, 4);
            // The position moves on even when fewer than four bytes are left: with 6 bytes the
            // first read takes bytes 0 to 3, the second returns 0 and leaves the position at 8.
            m_At += 4;
            return value;
        }
        float F32()
        {
            const uint32_t bits = U32();
            float value;
            std::memcpy(&value, &bits, 4);
            return value;
        }
        std::vector<uint8_t> Take(size_t count)
        {
            std::vector<uint8_t> out;
            for (size_t i = 0; i < count && m_At < m_Bytes.size(); ++i)
                out.push_back(m_Bytes[m_At++]);
            return out;
        }
        void Skip(size_t count) { m_At += count; }

    private:
        const std::vector<uint8_t>& m_Bytes;
        size_t m_At = 0;
    };

    /// The stored form of a mesh, written without the mesh's own code.
    struct StoredMesh
    {
        std::string name;
        int32_t use16Bit = 1;
        std::vector<SubMesh> subMeshes;
        uint8_t compression = 0;
        // The length counts bytes, not indices, and the width has to fit use16Bit: three 16-bit
        // indices take 6.
        std::vector<uint8_t> indexBytes;
        std::vector<Vector3f> vertices;
        std::vector<BoneInfluence> skin;
        std::vector<Matrix4x4f> bindPoses;
        std::vector<Vector2f> uv;
        std::vector<Vector2f> uv1;
        std::vector<Vector4f> tangents;
        std::vector<Vector3f> normals;
        AABB bounds;
        std::vector<ColorRGBA32> colors;
        std::vector<uint32_t> collisionTriangles;
        int32_t collisionVertexCount = 0;
        int32_t usageFlags = 0;

        static StoredMesh Triangle()
        {
            StoredMesh m;
            SubMesh sub;
            sub.indexCount = 3;
            sub.triangleCount = 1;
            sub.vertexCount = 3;
            m.subMeshes = {sub};
            const uint16_t indices[3] = {0, 1, 2};
            m.indexBytes.resize(6);
            std::memcpy(m.indexBytes.data(), indices, 6);
            m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
            m.collisionTriangles = {0, 1, 2};
            m.collisionVertexCount = 3;
            return m;
        }

        // The order of the writes is the format, and values go out in the machine's own byte
        // order. Nothing is checked: counts or sizes that disagree are written as they are set.
        std::vector<uint8_t> Write() const
        {
            std::vector<uint8_t> out;
            auto raw = [&out](const void* data, size_t bytes)
            {
                const uint8_t* p = static_cast<const uint8_t*>(data);
                out.insert(out.end(), p, p + bytes);
            };
            auto u32 = [&raw](uint32_t value) { raw(&value, 4); };
            auto pad = [&out]
            {
                // Pads to a multiple of 4 from the start of the output: a 5-character name ends at
                // byte 4 + 5 = 9 and is followed by three zeros.
                while (out.size() % 4 != 0)
                    out.push_back(0);
            };
            auto array = [&](const auto& values)
            {
                // Stores the number of elements, then their memory as it lies, so each element
                // type must have exactly the stored layout. An empty array is the count 0 alone.
                u32(static_cast<uint32_t>(values.size()));
                if (!values.empty())
                    raw(values.data(), values.size() * sizeof(values[0]));
            };
            u32(static_cast<uint32_t>(name.size()));
            raw(name.data(), name.size());
            pad();
            u32(static_cast<uint32_t>(use16Bit));
            u32(static_cast<uint32_t>(subMeshes.size()));
            for (const SubMesh& s : subMeshes)
            {
                for (uint32_t v :
                     {s.firstByte, s.indexCount, s.isTriStrip, s.triangleCount, s.firstVertex, s.vertexCount})
                    u32(v);
                raw(&s.localAABB, 24);
            }
            // Everything before is a multiple of 4 long, so this one byte is always followed by
            // three zeros.
            out.push_back(compression);
            pad();
            array(indexBytes);
            pad();
            array(vertices);
            array(skin);
            u32(static_cast<uint32_t>(bindPoses.size()));
            // Goes through Get row by row, so the stored order does not depend on how the matrix
            // lies in memory.
            for (const Matrix4x4f& m : bindPoses)
                for (int row = 0; row < 4; ++row)
                    for (int column = 0; column < 4; ++column)
                    {
                        const float value = m.Get(row, column);
                        raw(&value, 4);
                    }
            array(uv);
            array(uv1);
            array(tangents);
            array(normals);
            // An empty quantised form: five float vectors of 20 bytes, five integer vectors of 12.
            out.insert(out.end(), 5 * 20 + 5 * 12, uint8_t(0));
            raw(&bounds, 24);
            array(colors);
            array(collisionTriangles);
            u32(static_cast<uint32_t>(collisionVertexCount));
            u32(static_cast<uint32_t>(usageFlags));
            return out;
        }
    };
} // namespace MeshTest
