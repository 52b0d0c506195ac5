#pragma once
// Test helper: a fresh folder under the system's temporary folder, removed with its contents at the end of scope.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenra-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "could not create a temporary folder from " << pattern;
        m_Path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

    /// Writes the bytes to a file of this folder (a name may hold folders, which are made); its path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        return WriteBytes(name, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::string Write(const std::string& name, const std::string& text) const
    {
        return WriteBytes(name, text.data(), text.size());
    }

    /// Every regular file below the folder, by path relative to it, in order.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Path))
        {
            if (entry.is_regular_file())
                names.push_back(std::filesystem::relative(entry.path(), m_Path).generic_string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string WriteBytes(const std::string& name, const char* data, size_t size) const
    {
        const std::string path = *this / name;
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        std::ofstream out(path, std::ios::binary);
        out.write(data, static_cast<std::streamsize>(size));
        if (!out)
            ADD_FAILURE() << "could not write " << path;
        return path;
    }

    std::string m_Path;
};
