#pragma once
// Shared by the persistent-manager fuzzer and its seed test: small files the writer makes, shaped like the
// engine's own (a level, a shared-assets file with its preload list, a main data file with a resource store).
// The seed test fails when they go stale; FENRA_WRITE_FUZZ_SEEDS=1 rewrites them.

#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/SerializedFileFuzzSupport.h"

#include <string>
#include <vector>

namespace PersistentManagerFuzz
{
    using SerializedFileFuzz::Seed;
    using SerializedFileFuzz::SeedResolver;

    inline ExternalReference Reference(const char* path)
    {
        ExternalReference reference;
        reference.pathName = path;
        return reference;
    }

    inline std::vector<Seed> MakeSeeds()
    {
        ObjectTest::StartClassRegistry();
        std::vector<Seed> seeds;
        auto finish = [&](const char* name, SerializedFileWriter& writer, std::vector<Object*>& objects)
        {
            Seed seed{name, {}};
            writer.WriteToMemory(seed.bytes);
            seeds.push_back(std::move(seed));
            for (auto i = objects.rbegin(); i != objects.rend(); ++i)
                Object::DeleteWithAllocator(*i);
        };
        {
            SeedResolver resolver;
            std::vector<Object*> objects = {Object::CreateByClassID(104), Object::CreateByClassID(157)};
            auto* gameObject = static_cast<Fenra::GameObject*>(Object::CreateByClassID(Fenra::GameObject::kClassID));
            gameObject->SetName("Floor");
            auto* rigidbody = static_cast<Fenra::Component*>(Object::CreateByClassID(54));
            auto* component = static_cast<Fenra::Component*>(Object::CreateByClassID(23));
            gameObject->AddComponentInternal(rigidbody);
            gameObject->AddComponentInternal(component);
            objects.insert(objects.end(), {gameObject, rigidbody, component});
            for (size_t i = 0; i < objects.size(); ++i)
                resolver.references[objects[i]->GetInstanceID()] = {0, static_cast<int32_t>(i + 1)};
            SerializedFileWriter writer;
            for (Object* object : objects)
                SerializedFileFuzz::AddObject(writer, resolver, *object);
            writer.AddExternalReference(Reference("sharedassets1.assets"));
            finish("level", writer, objects);
        }
        {
            SeedResolver resolver;
            auto* preload = static_cast<PreloadData*>(Object::CreateByClassID(PreloadData::kClassID));
            Object* material = Object::CreateByClassID(21);
            Object* texture = Object::CreateByClassID(28);
            Object* elsewhere = Object::CreateByClassID(43);
            preload->m_Assets = {material, texture, elsewhere, PPtr<Object>()};
            std::vector<Object*> objects = {preload, material, texture, elsewhere};
            resolver.references = {{preload->GetInstanceID(), {0, 1}},
                                   {material->GetInstanceID(), {0, 2}},
                                   {texture->GetInstanceID(), {0, 3}},
                                   {elsewhere->GetInstanceID(), {1, 5}}};
            SerializedFileWriter writer;
            for (Object* object : {static_cast<Object*>(preload), material, texture})
                SerializedFileFuzz::AddObject(writer, resolver, *object);
            writer.AddExternalReference(Reference("other.assets"));
            finish("shared-assets", writer, objects);
        }
        {
            SeedResolver resolver;
            auto* resources = static_cast<ResourceManager*>(Object::CreateByClassID(ResourceManager::kClassID));
            Object* material = Object::CreateByClassID(21);
            auto* gameObject = static_cast<Fenra::GameObject*>(Object::CreateByClassID(Fenra::GameObject::kClassID));
            auto* component = static_cast<Fenra::Component*>(Object::CreateByClassID(23));
            gameObject->AddComponentInternal(component);
            resources->GetContainer().insert({"rock", PPtr<Object>(material)});
            resources->GetContainer().insert({"rock", PPtr<Object>(gameObject)});
            resources->GetContainer().insert({"ui/panel", PPtr<Object>(material)});
            std::vector<Object*> objects = {resources, material, gameObject, component};
            resolver.references = {{resources->GetInstanceID(), {0, 15}},
                                   {material->GetInstanceID(), {0, 20}},
                                   {gameObject->GetInstanceID(), {0, 21}},
                                   {component->GetInstanceID(), {0, 22}}};
            SerializedFileWriter writer;
            for (Object* object : objects)
                SerializedFileFuzz::AddObject(writer, resolver, *object);
            finish("main-data", writer, objects);
        }
        return seeds;
    }
} // namespace PersistentManagerFuzz
