#pragma once
// ClassCatalog: what the content tools know of each registered class, learned from the class itself.
//
// For a class it creates one engine object, resets it to the class's defaults, describes it with the type-tree
// pass, writes it with the write pass and decodes those bytes: the layout and the default values. Nothing here
// knows any class by name; a class is authorable as soon as it registers and describes its fields.
//
// It also reads built bytes back into a fresh engine object with the engine's own read pass and writes them again,
// which shows whether the class reads exactly what was built, and which values it would store differently.

#include "Tools/ContentBuilder/FieldLayout.h"
#include "Tools/ContentBuilder/FieldValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ClassLayout
{
    int32_t classID = -1;
    std::string className;
    /// The root structure "Base".
    FieldLayout root;
    /// The fields of a newly created, reset object.
    FieldValue defaults;
    std::vector<uint8_t> defaultBytes;
};

enum class ReadBackResult
{
    /// The class read the bytes and writes them again unchanged.
    Same,
    /// The class read the bytes but stores some value differently; the rewritten bytes show how.
    Changed,
    /// The class's read pass did not consume exactly the bytes.
    Unreadable,
};

class ClassCatalog
{
public:
    ClassCatalog() = default;
    ClassCatalog(const ClassCatalog&) = delete;
    ClassCatalog& operator=(const ClassCatalog&) = delete;

    /// The layout of a class the tools can create and describe; null, with the reason, otherwise.
    const ClassLayout* Find(int32_t classID, std::string& reason);
    /// The class's registered ID for a name; -1 when the registry has none.
    static int32_t ClassIDForName(const std::string& className);

    /// Reads `bytes` into a new object of the class with file references (each (file ID, path ID) pair stands for
    /// itself) and writes it again into `rewritten`.
    ReadBackResult ReadBack(const ClassLayout& layout, const std::vector<uint8_t>& bytes,
                            std::vector<uint8_t>& rewritten);

private:
    std::map<int32_t, std::unique_ptr<ClassLayout>> m_Layouts;
    std::map<int32_t, std::string> m_Refusals;
};
