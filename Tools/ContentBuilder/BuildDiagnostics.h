#pragma once
// The content tools' messages: errors that stop a build and warnings that do not, each with the source file,
// its line and the field it is about, printed the way compilers print theirs:
//     Assets/Scenes/Main.yaml:12: error: Transform 5, m_Father: reference 9 names no object in this file

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BuildDiagnostic
{
    bool isError = true;
    std::string file;
    /// 1-based; 0 when the message is about the whole file.
    int32_t line = 0;
    /// The object and field ("Transform 5, m_Father"); may be empty.
    std::string context;
    std::string message;
    /// 1-based; 0 when the message is about a whole line. Printed after the line when set.
    int32_t column = 0;

    std::string Format() const;
};

class BuildDiagnostics
{
public:
    void Error(const std::string& file, int32_t line, const std::string& context, const std::string& message);
    void Warning(const std::string& file, int32_t line, const std::string& context, const std::string& message);
    /// An error at a character of a line ("file:line:column: error: ...").
    void ErrorAt(const std::string& file, int32_t line, int32_t column, const std::string& context,
                 const std::string& message);

    bool HasErrors() const { return m_ErrorCount > 0; }
    size_t ErrorCount() const { return m_ErrorCount; }
    const std::vector<BuildDiagnostic>& Entries() const { return m_Entries; }
    /// Every entry, one formatted line each.
    std::string FormatAll() const;

private:
    // A broken file can produce an error per line; past this many only the count goes on.
    static constexpr size_t kMaximumKept = 200;

    void Add(BuildDiagnostic diagnostic);

    std::vector<BuildDiagnostic> m_Entries;
    size_t m_ErrorCount = 0;
    size_t m_Dropped = 0;
};

/// "GameObject 3" for messages about an object, "GameObject 3, m_Name" with a field path.
std::string ObjectContext(const std::string& className, int64_t localID, const std::string& fieldPath = std::string());
