/*
 * Compares values inside a parsed TerrainData object before it is built, working on the source's
 * field tree and its layout and not on engine objects. Both checks fetch their values through
 * FieldAt, which walks layout and values in step. When a field needed for the comparison is
 * absent, they return true, so a missing field is not reported here. At the first mismatch they
 * fill the caller's problem with the field path, source line and message and return false; when
 * they return true, problem is left untouched.
 */
#include "Tools/ContentBuilder/TerrainFieldChecks.h"

#include <cstddef>
#include <string>

namespace
{
    /// The value at a dotted path of structure fields; null when the layout has no such field.
    const FieldValue* FieldAt(const FieldLayout& root, const FieldValue& value, const std::string& path,
                              const FieldLayout** layout = nullptr)
    {
        // Layout and value descend together: the index FindField returns in the layout also picks
        // the item in the value. For "m_SplatDatabase.m_AlphaTextures" the first pass finds the
        // dot at 15 and steps into the database, then start becomes 16 and the second pass, with
        // no dot left, returns the list.
        const FieldLayout* current = &root;
        const FieldValue* currentValue = &value;
        size_t start = 0;
        while (true)
        {
            const size_t dot = path.find('.', start);
            const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            const int index = current->shape == FieldShape::Structure ? current->FindField(name) : -1;
            // The value can hold fewer items than its layout has fields, so the index is checked
            // against both before it is used.
            if (index < 0 || static_cast<size_t>(index) >= currentValue->items.size())
                return nullptr;
            current = &current->fields[static_cast<size_t>(index)];
            currentValue = &currentValue->items[static_cast<size_t>(index)];
            if (dot == std::string::npos)
            {
                if (layout != nullptr)
                    *layout = current;
                return currentValue;
            }
            start = dot + 1;
        }
    }

    int32_t AsInt32(const FieldValue& value)
    {
        // Keeps the low 32 bits and reads them as signed, so a stored -1 comes back as -1 and not
        // as 4294967295.
        return static_cast<int32_t>(static_cast<uint32_t>(value.bits));
    }
} // namespace

bool CheckTerrainAlphaTextures(const SourceFile& file, const SourceObject& object, TerrainFieldProblem& problem)
{
    if (object.layout == nullptr || object.className != "TerrainData")
        return true;
    const FieldValue* resolution = FieldAt(object.layout->root, object.value, "m_SplatDatabase.m_AlphamapResolution");
    const FieldValue* textures = FieldAt(object.layout->root, object.value, "m_SplatDatabase.m_AlphaTextures");
    if (resolution == nullptr || textures == nullptr)
        return true;
    const int32_t side = AsInt32(*resolution);
    for (size_t i = 0; i < textures->items.size(); ++i)
    {
        const FieldValue& reference = textures->items[i];
        // Only a reference with a nonzero ID and no text can be looked up in this file by that ID;
        // the others are passed over.
        if (!reference.isNamedReference || !reference.text.empty() || reference.pathID == 0)
            continue;
        const SourceObject* texture = file.Find(reference.pathID);
        if (texture == nullptr || texture->layout == nullptr || texture->className != "Texture2D")
            continue;
        const FieldValue* width = FieldAt(texture->layout->root, texture->value, "m_Width");
        const FieldValue* height = FieldAt(texture->layout->root, texture->value, "m_Height");
        // A width of 0 means there is no picture size to compare yet. Only the width decides this:
        // 0 x 0 is skipped, while 4 x 0 goes on and is reported.
        if (width == nullptr || height == nullptr || AsInt32(*width) == 0)
            continue;
        if (AsInt32(*width) == side && AsInt32(*height) == side)
            continue;
        problem.field = "m_SplatDatabase.m_AlphaTextures[" + std::to_string(i) + "]";
        // An element without a line of its own is reported at the line of the whole list.
        problem.line = reference.line != 0 ? reference.line : textures->line;
        const FieldValue* name = FieldAt(texture->layout->root, texture->value, "m_Name");
        problem.error = "the alpha texture " + std::to_string(reference.pathID) +
                        (name != nullptr && !name->text.empty() ? " '" + name->text + "'" : std::string()) + " is " +
                        std::to_string(AsInt32(*width)) + " x " + std::to_string(AsInt32(*height)) +
                        ", but the alpha map resolution is " + std::to_string(side) + " x " + std::to_string(side);
        return false;
    }
    return true;
}

bool CheckTerrainTrees(const SourceObject& object, TerrainFieldProblem& problem)
{
    if (object.layout == nullptr || object.className != "TerrainData")
        return true;
    const FieldLayout* listLayout = nullptr;
    const FieldValue* instances =
        FieldAt(object.layout->root, object.value, "m_DetailDatabase.m_TreeInstances", &listLayout);
    const FieldValue* prototypes = FieldAt(object.layout->root, object.value, "m_DetailDatabase.m_TreePrototypes");
    if (instances == nullptr || prototypes == nullptr || listLayout == nullptr ||
        listLayout->shape != FieldShape::List || listLayout->fields.empty())
        return true;
    // A list's layout keeps the layout of its elements in fields[0], which is why an empty fields
    // was turned away above. The position of "index" is looked up once there and holds for every
    // tree.
    const FieldLayout& element = listLayout->fields[0];
    const int indexField = element.shape == FieldShape::Structure ? element.FindField("index") : -1;
    if (indexField < 0)
        return true;
    const int64_t count = static_cast<int64_t>(prototypes->items.size());
    for (size_t i = 0; i < instances->items.size(); ++i)
    {
        const FieldValue& tree = instances->items[i];
        if (static_cast<size_t>(indexField) >= tree.items.size())
            continue;
        const FieldValue& index = tree.items[static_cast<size_t>(indexField)];
        const int32_t kind = AsInt32(index);
        // With one prototype only 0 passes. With no prototypes every index fails, and the message
        // leaves out the range, which would otherwise read "0 to -1".
        if (kind >= 0 && kind < count)
            continue;
        problem.field = "m_DetailDatabase.m_TreeInstances[" + std::to_string(i) + "].index";
        // Takes the most exact line known: that of the index, else of the tree, else of the whole
        // list.
        problem.line = index.line != 0 ? index.line : (tree.line != 0 ? tree.line : instances->line);
        problem.error = "the tree's prototype index " + std::to_string(kind) + " is not one of the " +
                        std::to_string(count) + " tree prototypes" +
                        (count > 0 ? " (0 to " + std::to_string(count - 1) + ")" : std::string());
        return false;
    }
    return true;
}
