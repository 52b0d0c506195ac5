/*
 * Files messages into the ordered set, where the first record of a line and text wins, and scans
 * it for a non-warning.
 */
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"

namespace Tintforge
{
    void ShaderErrors::Add(std::string message, int line, bool warning)
    {
        m_Records.insert(Record{std::move(message), line, warning});
    }

    bool ShaderErrors::HasErrors() const
    {
        for (const Record& record : m_Records)
        {
            if (!record.warning)
                return true;
        }
        return false;
    }
} // namespace Tintforge
