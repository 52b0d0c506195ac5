/*
 * Prints objects as YAML source text by walking each value alongside its layout. EmitSourceText
 * writes the comment and the externals, then has one Emitter append each object that is not nested
 * in another to the same string. Within an object, Field first tries to fit a value on the key's
 * line through Inline and falls back to Block, which recurses for nested structures and lists.
 * References are shortened to ids or path names through tables the constructor builds from all
 * objects and externals, so those must be complete before printing starts.
 */
#include "Tools/ContentBuilder/SourceEmitter.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Tools/ContentBuilder/SourceColors.h"
#include "Tools/ContentBuilder/SourceScalars.h"

#include <algorithm>
#include <map>

namespace
{
    // Counted in characters from the start of the line, indentation and key included.
    constexpr size_t kLineWidth = 120;
    constexpr size_t kMaximumInlineFields = 8;

    class Emitter
    {
    public:
        // Keeps a reference to `externals`, which must therefore outlive the emitter.
        Emitter(const std::vector<ExternalReference>& externals, const std::vector<EmittedObject>& objects)
            : m_Externals(externals)
        {
            // Nested components are entered as well, so references to them can print as plain ids.
            for (const EmittedObject& object : objects)
                m_LocalClasses.emplace(object.id, object.classID);
            std::map<std::string, int> uses;
            // Counted in full before any entry is judged: when two externals share a path, neither
            // may be named by it, including the first.
            for (const ExternalReference& reference : externals)
                uses[reference.pathName]++;
            for (const ExternalReference& reference : externals)
                m_Nameable.push_back(!reference.pathName.empty() && uses[reference.pathName] == 1);
        }

        /// `indent`: of the object's dash; its fields go two further in.
        void Object(const EmittedObject& object, const std::vector<EmittedObject>& all, size_t indent = 2)
        {
            // Reference and NameOf look values up through these two pointers, so they must point
            // to the current object before any of its fields is printed.
            m_StoredPairs = &object.storedPairs;
            m_ValueNames = &object.valueNames;
            const std::string fieldIndent(indent + 2, ' ');
            m_Out += std::string(indent, ' ') + "- class: " + SourceScalars::FormatKey(object.className) + "\n";
            m_Out += fieldIndent + "id: " + std::to_string(object.id) + "\n";
            for (size_t i = 0; i < object.layout->fields.size(); i++)
            {
                const FieldLayout& field = object.layout->fields[i];
                const FieldValue& value = object.value->items[i];
                // `omitted` may be shorter than the field list, or empty; fields past its end are
                // printed.
                if (i < object.omitted.size() && object.omitted[i])
                    continue;
                // The nesting under the game object already says which one the component belongs
                // to.
                if (object.insideGameObject && field.name == "m_GameObject")
                    continue;
                // The branches below are in order of precedence: a quoted name wins over a
                // rewritten key, and that over the short pair list.
                const auto named = std::find_if(object.names.begin(), object.names.end(),
                                                [&](const auto& entry) { return entry.first == i; });
                if (named != object.names.end())
                    m_Out += fieldIndent + SourceScalars::FormatKey(field.name) + ": " +
                             SourceScalars::FormatText(named->second) + "\n";
                else if (static_cast<int>(i) == object.rewrittenField)
                    m_Out += fieldIndent + object.rewrittenKey + ": " + object.rewrittenValue + "\n";
                else if (!object.components.empty() && static_cast<int>(i) == object.shortPairList)
                    continue;
                else if (static_cast<int>(i) == object.shortPairList)
                    PairReferences(field, value, indent + 2);
                else
                    Field(field, value, indent + 2);
            }
            // With components to nest, the loop above left the pair list out, and the "components"
            // key below takes its place.
            if (object.components.empty())
                return;
            m_Out += fieldIndent + "components:\n";
            // Each component's dash goes two further in than the key: for an object at indent 2,
            // the key is at 4, the dashes at 6 and the components' fields at 8.
            for (const size_t component : object.components)
                Object(all[component], all, indent + 4);
            // The nested calls pointed these at the components' own tables, so they are set back
            // to this object's.
            m_StoredPairs = &object.storedPairs;
            m_ValueNames = &object.valueNames;
        }

        std::string& Text() { return m_Out; }

    private:
        /// A list of {first, second} pairs as a flow list of the `second` references.
        void PairReferences(const FieldLayout& layout, const FieldValue& value, size_t indent)
        {
            // Every pair must have at least two members, since the second is taken by position and
            // not by name.
            const FieldLayout& reference = layout.Element().fields[1];
            FieldValue references;
            for (const FieldValue& pair : value.items)
                references.items.push_back(pair.items[1]);
            // The copied layout keeps the field's name and list shape and only swaps its element,
            // so Field prints the references under the original key. `reference` points into
            // `layout` and not into this copy, so it stays valid while the copy's fields are
            // replaced.
            FieldLayout list = layout;
            list.fields.assign(1, reference);
            Field(list, references, indent);
        }

        void Field(const FieldLayout& layout, const FieldValue& value, size_t indent)
        {
            const std::string prefix = std::string(indent, ' ') + SourceScalars::FormatKey(layout.name) + ":";
            std::string inlineText;
            // The value starts one column past the colon, for the space. Wrapped list lines are
            // indented two further than the key, so that they stay inside its value.
            if (Inline(layout, value, prefix.size() + 1, indent + 2, inlineText))
                m_Out += prefix + " " + inlineText + "\n";
            else
            {
                m_Out += prefix + "\n";
                Block(layout, value, indent + 2);
            }
        }

        /// Structures and lists that do not fit on one line.
        void Block(const FieldLayout& layout, const FieldValue& value, size_t indent)
        {
            if (layout.shape == FieldShape::Structure)
            {
                for (size_t i = 0; i < layout.fields.size(); i++)
                    Field(layout.fields[i], value.items[i], indent);
                return;
            }
            // Only lists get this far: Inline succeeds for the other shapes, and structures have
            // returned above.
            const FieldLayout& element = layout.Element();
            for (const FieldValue& item : value.items)
            {
                std::string inlineText;
                // The dash and its space take two columns, so the item's text starts at indent +
                // 2.
                if (Inline(element, item, indent + 2, indent + 2, inlineText))
                {
                    m_Out += std::string(indent, ' ') + "- " + inlineText + "\n";
                    continue;
                }
                // The element's block, with its first indentation turned into the list's dash.
                const size_t start = m_Out.size();
                Block(element, item, indent + 2);
                // Replaces as many characters as it puts in, so the first line stays aligned with
                // the rest: at indent 4, six spaces become four and "- ". The block cannot be
                // empty here, because an empty list or structure has already been printed inline.
                m_Out.replace(start, indent + 2, std::string(indent, ' ') + "- ");
            }
        }

        /// The text printed for a value in place of its number or bytes; null for none.
        const std::string* NameOf(const FieldValue& value) const
        {
            // The lookup goes by the address of the value, so it finds a name only for the very
            // object the table was filled with, never for an equal copy.
            if (m_ValueNames == nullptr)
                return nullptr;
            const auto named = m_ValueNames->find(&value);
            return named != m_ValueNames->end() ? &named->second : nullptr;
        }

        /// The value on one line (or a flow list wrapped onto continuation lines), when its shape allows.
        bool Inline(const FieldLayout& layout, const FieldValue& value, size_t column, size_t continuation,
                    std::string& text)
        {
            // On false, `text` may hold a half-built line; callers must drop it and print a block
            // instead.
            switch (layout.shape)
            {
                case FieldShape::Value:
                {
                    const std::string* name = NameOf(value);
                    text = name != nullptr ? *name : SourceScalars::FormatValue(layout, value.bits);
                    return true;
                }
                case FieldShape::Text:
                    text = SourceScalars::FormatText(value.text);
                    return true;
                case FieldShape::Bytes:
                {
                    const std::string* names = NameOf(value);
                    text = names != nullptr ? *names : SourceScalars::FormatBinary(value.text);
                    return true;
                }
                case FieldShape::Reference:
                    text = Reference(layout, value);
                    return true;
                case FieldShape::Structure:
                    return InlineStructure(layout, value, column, text);
                case FieldShape::List:
                    return InlineList(layout, value, column, continuation, text);
            }
            return false;
        }

        bool InlineStructure(const FieldLayout& layout, const FieldValue& value, size_t column, std::string& text)
        {
            // Comes before the limits on fields and width, so a packed colour is printed in its
            // short form wherever it stands.
            if (SourceColors::IsPackedColor(layout))
            {
                text = SourceColors::FormatShortForm(static_cast<uint32_t>(value.items[0].bits));
                return true;
            }
            if (layout.fields.size() > kMaximumInlineFields)
                return false;
            text = "{";
            for (size_t i = 0; i < layout.fields.size(); i++)
            {
                const FieldLayout& field = layout.fields[i];
                // One member that is not scalar sends the whole structure to block form, so flow
                // structures do not nest, apart from the colours above.
                if (!field.IsScalar())
                    return false;
                std::string item;
                // The members are scalars, whose text does not depend on the column, so zeros will
                // do.
                Inline(field, value.items[i], 0, 0, item);
                text += (i > 0 ? ", " : "") + SourceScalars::FormatKey(field.name) + ": " + item;
            }
            text += "}";
            // `column` is where the text begins, so the same structure may fit under a short key
            // and become a block under a long one.
            return column + text.size() <= kLineWidth;
        }

        bool InlineList(const FieldLayout& layout, const FieldValue& value, size_t column, size_t continuation,
                        std::string& text)
        {
            // A block would print nothing after the key, which YAML reads as null and not as an
            // empty list.
            if (value.items.empty())
            {
                text = "[]";
                return true;
            }
            if (!layout.Element().IsScalar())
                return false;
            text = "[";
            // The extra column is for the opening bracket.
            size_t lineLength = column + 1;
            for (size_t i = 0; i < value.items.size(); i++)
            {
                std::string item;
                Inline(layout.Element(), value.items[i], 0, 0, item);
                if (i > 0)
                {
                    // Counts the separator, the item and one character for the comma or bracket
                    // that follows it. At length 115, an item of 2 gives exactly 120 and stays,
                    // while one of 3 gives 121 and wraps. A single item longer than the line is
                    // still printed whole.
                    if (lineLength + 2 + item.size() + 1 > kLineWidth)
                    {
                        // The comma stays on the old line; inside brackets YAML takes the line
                        // break as mere space.
                        text += ",\n" + std::string(continuation, ' ');
                        lineLength = continuation;
                    }
                    else
                    {
                        text += ", ";
                        lineLength += 2;
                    }
                }
                text += item;
                lineLength += item.size();
            }
            text += "]";
            return true;
        }

        std::string Reference(const FieldLayout& layout, const FieldValue& value) const
        {
            // A named reference carries its target itself: a path and an id, or the id alone when
            // the path is empty.
            if (value.isNamedReference)
                return value.text.empty() ? std::to_string(value.pathID)
                                          : SourceScalars::FormatText(value.text + ":" + std::to_string(value.pathID));
            // An id names an object of this file of the class the reference wants, unless the object keeps that
            // reference as stored; any other stored pair (to an object destroyed or never written, or of another
            // class) stays the pair it is.
            const auto local = m_LocalClasses.find(value.pathID);
            // Compared by address, so a single reference can be kept as a pair while others to the
            // same object print as ids.
            const bool kept = m_StoredPairs != nullptr &&
                              std::find(m_StoredPairs->begin(), m_StoredPairs->end(), &value) != m_StoredPairs->end();
            const bool nameable = local != m_LocalClasses.end() && layout.referencedClassID >= 0 &&
                                  Object::IsDerivedFromClassID(local->second, layout.referencedClassID) && !kept;
            // Both parts zero is the null reference and prints as 0. A bare id is used only with
            // file ID 0, because the lookup above goes by path ID alone and could match an object
            // that a reference to another file does not mean.
            if (value.fileID == 0 && (value.pathID == 0 || nameable))
                return std::to_string(value.pathID);
            // File IDs count the externals from 1, so file ID 2 is entry 1. For 0 or less the
            // subtraction wraps to a useless index, which is why fileID is tested before the index
            // is used.
            const size_t index = static_cast<size_t>(value.fileID) - 1;
            if (value.fileID > 0 && index < m_Externals.size() && m_Nameable[index] && value.pathID > 0)
                return SourceScalars::FormatText(m_Externals[index].pathName + ":" + std::to_string(value.pathID));
            return "{fileID: " + std::to_string(value.fileID) + ", pathID: " + std::to_string(value.pathID) + "}";
        }

        const std::vector<ExternalReference>& m_Externals;
        // Runs parallel to m_Externals: whether the path of the entry at the same index is
        // non-empty and unique.
        std::vector<bool> m_Nameable;
        std::map<int32_t, int32_t> m_LocalClasses;
        // This and the next pointer belong to the object being printed and change with each call
        // of Object.
        const std::vector<const FieldValue*>* m_StoredPairs = nullptr;
        const std::unordered_map<const FieldValue*, std::string>* m_ValueNames = nullptr;
        std::string m_Out;
    };

    // For such an entry the path says everything, so it can be listed as a plain string; any other
    // needs the full mapping to keep its type, guid and asset path.
    bool IsPlainExternal(const ExternalReference& reference)
    {
        return reference.type == 0 && reference.assetPath.empty() && reference.guid[0] == 0 && reference.guid[1] == 0 &&
               reference.guid[2] == 0 && reference.guid[3] == 0;
    }
} // namespace

std::string EmitSourceText(const std::string& comment, const std::vector<ExternalReference>& externals,
                           const std::vector<EmittedObject>& objects)
{
    Emitter emitter(externals, objects);
    // The same string that the emitter appends to, so the header parts written here come before
    // the objects.
    std::string& out = emitter.Text();
    // The comment must be a single line, since only its start gets the mark.
    if (!comment.empty())
        out += "# " + comment + "\n";
    if (!externals.empty())
    {
        out += "externals:\n";
        for (const ExternalReference& reference : externals)
        {
            if (IsPlainExternal(reference))
            {
                out += "  - " + SourceScalars::FormatText(reference.pathName) + "\n";
                continue;
            }
            out += "  - {path: " + SourceScalars::FormatText(reference.pathName) +
                   ", type: " + std::to_string(reference.type) + ", guid: [" + std::to_string(reference.guid[0]) +
                   ", " + std::to_string(reference.guid[1]) + ", " + std::to_string(reference.guid[2]) + ", " +
                   std::to_string(reference.guid[3]) + "], asset: " + SourceScalars::FormatText(reference.assetPath) +
                   "}\n";
        }
    }
    // An empty list is spelled out, as a bare key would read as null.
    out += objects.empty() ? "objects: []\n" : "objects:\n";
    for (const EmittedObject& object : objects)
    {
        // Components are reached through the index list of their game object, so one marked as
        // inside but listed by none would not appear in the text.
        if (!object.insideGameObject)
            emitter.Object(object, objects);
    }
    return out;
}
