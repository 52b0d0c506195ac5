#pragma once
// The messages of one shader's parse and compile. The shader library reports every problem here instead of
// logging it: the caller decides what to show, and a parse that left any error yields no shader.
//
// Records are kept ordered by line, then by text; a second record with the same line and text adds nothing.
// Line -1 belongs to the shader as a whole, line 0 has no line.

#include <set>
#include <string>

namespace Tintforge
{
    class ShaderErrors
    {
    public:
        struct Record
        {
            std::string message;
            int line = 0;
            bool warning = false;
        };

        void AddError(std::string message, int line) { Add(std::move(message), line, false); }
        void AddWarning(std::string message, int line) { Add(std::move(message), line, true); }
        void Add(std::string message, int line, bool warning);
        void Clear() { m_Records.clear(); }

        /// At least one record is not a warning.
        bool HasErrors() const;
        bool IsEmpty() const { return m_Records.empty(); }

        struct Order
        {
            bool operator()(const Record& a, const Record& b) const
            {
                return a.line != b.line ? a.line < b.line : a.message < b.message;
            }
        };
        const std::set<Record, Order>& GetRecords() const { return m_Records; }

    private:
        std::set<Record, Order> m_Records;
    };
} // namespace Tintforge
