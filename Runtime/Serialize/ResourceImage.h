#pragma once
// ResourceImage: one companion file of a serialized file ("<path>.gpuResourceImage", ".resourceImage",
// ".streamingResourceImage"), held whole in memory or remembered by path only.

#include <cstdint>
#include <memory>
#include <string>

class ResourceImage
{
public:
    /// With keepPathOnly the file is not read and only its path is kept; otherwise the whole file is read into
    /// memory (and the path is not kept).
    ResourceImage(const std::string& path, bool keepPathOnly);

    const uint8_t* GetData() const { return m_Data.get(); }
    uint64_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

private:
    std::unique_ptr<uint8_t[]> m_Data;
    uint64_t m_Size;
    std::string m_Path;
};

/// The three companion images of one serialized file; each may be null.
struct ResourceImageGroup
{
    static constexpr int kCount = 3;
    ResourceImage* images[kCount] = {nullptr, nullptr, nullptr};
};
