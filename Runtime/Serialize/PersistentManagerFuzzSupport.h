#pragma once
// Shared by the persistent-manager fuzzer and its seed test: small files the writer makes, shaped like the
// engine's own (a level, a shared-assets file with its preload list, a main data file with a resource store).
// The seed test fails when they go stale; FENRA_WRITE_FUZZ_SEEDS=1 rewrites them.

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/SerializedFileFuzzSupport.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Shaders/ProceduralTexture.h"
#include "Runtime/Shaders/SubstanceArchive.h"

#include <string>
#include <utility>
#include <vector>

namespace PersistentManagerFuzz
{
    using SerializedFileFuzz::Seed;

    /// One seed file: the objects under their path IDs, references to `outside` objects as (1, path ID) of the
    /// one external reference. The objects are deleted afterwards.
    struct SeedFile
    {
        std::vector<std::pair<Object*, int32_t>> objects;
        std::vector<std::pair<Object*, int32_t>> outside;
        const char* externalPath = nullptr;

        template <class T = Object> T* Add(int32_t classID, int32_t pathID)
        {
            Object* object = Object::CreateByClassID(classID);
            objects.push_back({object, pathID});
            return static_cast<T*>(object);
        }
        Object* AddOutside(int32_t classID, int32_t pathID)
        {
            Object* object = Object::CreateByClassID(classID);
            outside.push_back({object, pathID});
            return object;
        }

        Seed Finish(const char* name)
        {
            Seed seed{name, {}};
            {
                SerializedFileFuzz::SeedResolver resolver;
                for (const auto& [object, pathID] : objects)
                    resolver.references[object->GetInstanceID()] = {0, pathID};
                for (const auto& [object, pathID] : outside)
                    resolver.references[object->GetInstanceID()] = {1, pathID};
                SerializedFileWriter writer;
                for (const auto& [object, pathID] : objects)
                    SerializedFileFuzz::AddObject(writer, resolver, *object);
                if (externalPath != nullptr)
                {
                    ExternalReference reference;
                    reference.pathName = externalPath;
                    writer.AddExternalReference(reference);
                }
                writer.WriteToMemory(seed.bytes);
            }
            // Components last in, first out: a game object's list points at them.
            objects.insert(objects.end(), outside.begin(), outside.end());
            for (auto i = objects.rbegin(); i != objects.rend(); ++i)
                Object::DeleteWithAllocator(i->first);
            return seed;
        }
    };

    inline std::vector<Seed> MakeSeeds()
    {
        ObjectTest::StartClassRegistry();
        std::vector<Seed> seeds;
        {
            // Level managers, then a game object with two components; a reference into the shared assets.
            SeedFile file;
            file.Add(104, 1);
            file.Add(157, 2);
            auto* gameObject = file.Add<Fenra::GameObject>(Fenra::GameObject::kClassID, 3);
            gameObject->SetName("Floor");
            gameObject->AddComponentInternal(file.Add<Fenra::Component>(54, 4));
            gameObject->AddComponentInternal(file.Add<Fenra::Component>(23, 5));
            file.externalPath = "sharedassets1.assets";
            seeds.push_back(file.Finish("level"));
        }
        {
            // The preload list first, naming two assets of its file, one of another and none.
            SeedFile file;
            auto* preload = file.Add<PreloadData>(PreloadData::kClassID, 1);
            preload->m_Assets = {file.Add(21, 2), file.Add(28, 3), file.AddOutside(43, 5), PPtr<Object>()};
            file.externalPath = "other.assets";
            seeds.push_back(file.Finish("shared-assets"));
        }
        {
            // The resource store at the slot's path ID, two entries sharing a key.
            SeedFile file;
            auto* resources = file.Add<ResourceManager>(ResourceManager::kClassID, 15);
            Object* material = file.Add(21, 20);
            auto* gameObject = file.Add<Fenra::GameObject>(Fenra::GameObject::kClassID, 21);
            gameObject->AddComponentInternal(file.Add<Fenra::Component>(23, 22));
            resources->GetContainer().insert({"rock", PPtr<Object>(material)});
            resources->GetContainer().insert({"rock", PPtr<Object>(gameObject)});
            resources->GetContainer().insert({"ui/panel", PPtr<Object>(material)});
            seeds.push_back(file.Finish("main-data"));
        }
        {
            // The physics manager at its slot's path ID with a default material, and a second material.
            SeedFile file;
            auto* physics = file.Add<PhysicsManager>(PhysicsManager::kClassID, 11);
            auto* ice = file.Add<PhysicMaterial>(PhysicMaterial::kClassID, 30);
            ice->SetName("Ice");
            ice->SetDynamicFriction(0.05f);
            ice->SetFrictionDirection2(Vector3f(0.0f, 0.0f, 2.0f));
            file.Add<PhysicMaterial>(PhysicMaterial::kClassID, 31)->SetBounciness(1.5f);
            physics->SetDefaultMaterial(ice);
            physics->IgnoreLayerCollision(8, 9, true);
            // A body with a collider of each primitive kind, one of them a trigger with the second material.
            auto* walker = file.Add<Fenra::GameObject>(Fenra::GameObject::kClassID, 40);
            walker->AddComponentInternal(file.Add<Fenra::Component>(Transform::kClassID, 41));
            walker->AddComponentInternal(file.Add<Rigidbody>(Rigidbody::kClassID, 42));
            auto* box = file.Add<BoxCollider>(BoxCollider::kClassID, 43);
            box->SetSize(Vector3f(2.0f, 0.5f, 1.0f));
            walker->AddComponentInternal(box);
            walker->AddComponentInternal(file.Add<SphereCollider>(SphereCollider::kClassID, 44));
            auto* capsule = file.Add<CapsuleCollider>(CapsuleCollider::kClassID, 45);
            capsule->SetIsTrigger(true);
            walker->AddComponentInternal(capsule);
            seeds.push_back(file.Finish("physics"));
        }
        {
            // Textures of every kind with pixels: a mip-mapped 2D texture, a sized-down cube map, a 3D texture.
            SeedFile file;
            auto* flat = file.Add<Texture2D>(Texture2D::kClassID, 40);
            flat->SetName("Checker");
            flat->InitTexture(4, 2, TexFormat::RGBA32, Texture2D::kMipMapFlag, 1);
            for (int i = 0; i < flat->GetCompleteImageSize(); ++i)
                flat->GetRawImageData()[i] = static_cast<uint8_t>(i * 37);
            file.Add<Cubemap>(Cubemap::kClassID, 41)->InitTexture(2, 2, TexFormat::Alpha8, 0, 6);
            file.Add<Texture3D>(Texture3D::kClassID, 42)->InitTexture(2, 2, TexFormat::RGB24, 0, 2);
            seeds.push_back(file.Finish("textures"));
        }
        {
            // A mesh with every vertex channel the draw feeds, a list sub-mesh and a strip sub-mesh.
            SeedFile file;
            auto* mesh = file.Add<Mesh>(Mesh::kClassID, 50);
            mesh->SetName("Tile");
            const Vector3f positions[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
            const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
            const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
            const Vector2f uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}};
            mesh->SetVertices(positions, 4);
            mesh->SetNormals(normals, 4);
            mesh->SetTangents(tangents, 4);
            mesh->SetUV(uv, 4);
            mesh->SetUV1(uv, 4);
            mesh->SetColors32(colors, 4);
            mesh->SetSubMeshCount(2);
            const uint32_t list[6] = {0, 1, 2, 2, 1, 3};
            mesh->SetIndices(list, 6, 0, false);
            const uint32_t strip[4] = {0, 1, 2, 3};
            mesh->SetIndices(strip, 4, 1, true);
            seeds.push_back(file.Finish("mesh"));
        }
        {
            // A procedural material with its package, one input of each list kind, and its texture with a
            // mip-mapped chain of baked pixels.
            SeedFile file;
            auto* archive = file.Add<SubstanceArchive>(SubstanceArchive::kClassID, 60);
            archive->SetPackageData({1, 2, 3, 4, 5});
            auto* material = file.Add<ProceduralMaterial>(ProceduralMaterial::kClassID, 61);
            auto* texture = file.Add<ProceduralTexture>(ProceduralTexture::kClassID, 62);
            material->m_SubstancePackage = archive;
            material->m_Textures.push_back(texture);
            SubstanceInput input;
            input.name = "pattern";
            input.value.scalar = {1.0f, 0.5f, 0.0f, 0.0f};
            input.enumValues = {{0, "bricks"}, {1, "tiles"}};
            input.alteredTexturesUID = {7};
            material->m_Inputs.push_back(input);
            texture->m_SubstanceMaterial = material;
            texture->m_BakedParameters = {4, 2, 3, TexFormat::RGBA32};
            texture->m_BakedData.resize(static_cast<size_t>(CalculateMipMapOffset(4, 2, TexFormat::RGBA32, 3)));
            for (size_t i = 0; i < texture->m_BakedData.size(); ++i)
                texture->m_BakedData[i] = static_cast<uint8_t>(i * 29);
            seeds.push_back(file.Finish("procedural"));
        }
        return seeds;
    }
} // namespace PersistentManagerFuzz
