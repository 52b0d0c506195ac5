/*
 * Records what a Transfer template describes, as text lines in call order. Transfer writes the
 * line of a field and then descends into it, with m_Path holding the names of the enclosing
 * fields.
 */
#pragma once
// For tests: a transfer pass that lists the fields a Transfer template describes, one line per field
// ("<type> <path> <meta flags>"), with alignments and versions as lines of their own. Structures are walked into
// ("Fast.shadows"), containers describe one element under ".data".

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class FieldListTransfer
{
public:
    std::vector<std::string> lines;

    void SetVersion(int32_t version)
    {
        // The version belongs to the innermost open field, or to "Base" at the top level.
        const std::string node = m_Path.empty() ? std::string("Base") : m_Path.back();
        lines.push_back("version " + node + " " + std::to_string(version));
    }
    void Align() { lines.push_back("align"); }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }

    template <class T> void Transfer(T& value, const char* name, uint32_t metaFlags = 0)
    {
        lines.push_back(std::string(TypeName<T>()) + " " + Path(name) + " " + std::to_string(metaFlags));
        if constexpr (IsVector<T>::value)
        {
            m_Path.push_back(name);
            // A fresh element stands in for the contents, so an empty vector is described too, and
            // a long one only once.
            typename T::value_type element{};
            Transfer(element, "data", 0);
            m_Path.pop_back();
        }
        else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string>)
        {
            m_Path.push_back(name);
            // The structure calls back into this object for its own fields, so its name has to be
            // on m_Path during the call.
            value.Transfer(*this);
            m_Path.pop_back();
        }
    }

private:
    template <class T> struct IsVector : std::false_type
    {
    };
    // Vectors need their own test before the class branch, since they are classes without a
    // Transfer method.
    template <class T> struct IsVector<std::vector<T>> : std::true_type
    {
    };

    // Types not named here must provide GetTypeString, otherwise the template does not compile.
    template <class T> static const char* TypeName()
    {
        if constexpr (std::is_same_v<T, bool>)
            return "bool";
        else if constexpr (std::is_same_v<T, int32_t>)
            return "SInt32";
        else if constexpr (std::is_same_v<T, float>)
            return "float";
        else if constexpr (std::is_same_v<T, std::string>)
            return "string";
        else if constexpr (IsVector<T>::value)
            return "vector";
        else
            return T::GetTypeString();
    }

    std::string Path(const std::string& name) const
    {
        std::string path;
        for (const std::string& part : m_Path)
            path += part + ".";
        return path + name;
    }

    std::vector<std::string> m_Path;
};
