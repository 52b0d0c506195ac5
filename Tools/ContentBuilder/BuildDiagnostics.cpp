/*
 * Collects the content tools' messages in the order they arrive and prints them as compiler-style
 * lines. Error, ErrorAt and Warning pass an entry to Add, which keeps a limited number; errors are
 * counted before that, so the error count stays right even when an entry is dropped.
 */
#include "Tools/ContentBuilder/BuildDiagnostics.h"

std::string BuildDiagnostic::Format() const
{
    std::string text = file;
    if (line > 0)
    {
        text += ":" + std::to_string(line);
        if (column > 0)
            text += ":" + std::to_string(column);
    }
    text += isError ? ": error: " : ": warning: ";
    if (!context.empty())
        text += context + ": ";
    return text + message;
}

void BuildDiagnostics::Error(const std::string& file, int32_t line, const std::string& context,
                             const std::string& message)
{
    m_ErrorCount++;
    Add({true, file, line, context, message});
}

void BuildDiagnostics::ErrorAt(const std::string& file, int32_t line, int32_t column, const std::string& context,
                               const std::string& message)
{
    m_ErrorCount++;
    Add({true, file, line, context, message, column});
}

void BuildDiagnostics::Warning(const std::string& file, int32_t line, const std::string& context,
                               const std::string& message)
{
    Add({false, file, line, context, message});
}

void BuildDiagnostics::Add(BuildDiagnostic diagnostic)
{
    // Errors and warnings share this limit: of 205 messages the first 200 are kept and m_Dropped
    // ends at 5.
    if (m_Entries.size() >= kMaximumKept)
    {
        m_Dropped++;
        return;
    }
    m_Entries.push_back(std::move(diagnostic));
}

std::string BuildDiagnostics::FormatAll() const
{
    std::string text;
    for (const BuildDiagnostic& entry : m_Entries)
        text += entry.Format() + "\n";
    if (m_Dropped > 0)
        text += "(" + std::to_string(m_Dropped) + " more messages not shown)\n";
    return text;
}

std::string ObjectContext(const std::string& className, int64_t localID, const std::string& fieldPath)
{
    std::string context = className + " " + std::to_string(localID);
    if (!fieldPath.empty())
        context += ", " + fieldPath;
    return context;
}
