#pragma once
// BuiltinResourceManager: the names of the objects of the engine's own resources file (default shaders, the
// default font, primitive meshes, default materials and textures, the default GUI skin, two scripts). Each
// entry is a name and a class; name and class together are unique ("Arial.ttf" is a font, a material and a
// texture). Names match exactly, with their case and extension, and the class must be the registered one.
// Registration gives every entry an instance ID without reading it; the object is read on first use. Those IDs
// are the persistent manager's: the list is dropped at engine shutdown, before that manager goes, and registered
// again by the next start.

#include <cstdint>
#include <string>
#include <vector>

class Object;

struct BuiltinResource
{
    /// Not owned: a constant of the list.
    const char* name = nullptr;
    int32_t classID = -1;
    int32_t pathID = 0;
    int32_t instanceID = 0;
};

class BuiltinResourceManager
{
public:
    /// The logical name of the built-in resources file, mapped to the data folder's file at start-up.
    static constexpr const char* kResourceFilePath = "Library/fenra default resources";

    /// Registers the whole list (once; later calls do nothing) and sorts it.
    void InitializeResources();
    /// Appends one entry; the class comes from the registry by name. Answers the entry's instance ID.
    int32_t RegisterResource(int32_t pathID, const char* name, const char* className);
    int32_t RegisterShader(int32_t pathID, const char* name) { return RegisterResource(pathID, name, "Shader"); }
    /// Forgets every entry; the next InitializeResources registers the list again.
    void Clear();

    /// The object of exactly this name and class; null without a message when there is no such entry, null
    /// with an error when the entry's object cannot be read or is of another class.
    Object* GetResource(int32_t classID, const std::string& name);

    const std::vector<BuiltinResource>& GetResources() const { return m_Resources; }
    const std::string& GetResourceFilePath() const { return m_ResourceFilePath; }

private:
    void Sort();

    std::vector<BuiltinResource> m_Resources;
    std::string m_ResourceFilePath;
    bool m_Initialized = false;
};

/// The one static instance; it lives until the process ends.
BuiltinResourceManager& GetBuiltinResourceManager();
void InitializeBuiltinResources();
void CleanupBuiltinResources();
