/*
 * Refuses field values that parse but would make a line, trail, particle emitter, flare or halo
 * meaningless. CheckStripFields picks the rules by class name; they find each value by walking the
 * object's layout and its parsed values side by side. The first broken rule fills the problem with
 * field, reason and source line and ends the check with false. When everything passes, the problem
 * is left untouched. Fields that the layout lacks are passed over, not reported.
 */
#include "Tools/ContentBuilder/StripFieldChecks.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace
{
    /// The value at a dotted path of structure fields; null when the layout has no such field.
    const FieldValue* FieldAt(const FieldLayout& root, const FieldValue& value, const std::string& path,
                              const FieldLayout** layout)
    {
        // Layout and value descend together: a structure's items stand in the order of its fields,
        // so one index serves both. For "m_Parameters.startWidth" the first round takes
        // "m_Parameters" and moves start to 13, the second finds no dot and stops at "startWidth".
        // `layout` is set only on success, so callers test the returned value first.
        const FieldLayout* current = &root;
        const FieldValue* currentValue = &value;
        size_t start = 0;
        while (start <= path.size())
        {
            const size_t dot = path.find('.', start);
            const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            // Only structures have named fields; a path that leads through a list or a plain value
            // ends in null.
            const int index = current->shape == FieldShape::Structure ? current->FindField(name) : -1;
            if (index < 0 || static_cast<size_t>(index) >= currentValue->items.size())
                return nullptr;
            current = &current->fields[static_cast<size_t>(index)];
            currentValue = &currentValue->items[static_cast<size_t>(index)];
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        *layout = current;
        return currentValue;
    }

    bool IsFiniteFloat(const FieldValue& value)
    {
        // The float's pattern sits in the low 32 bits; memcpy reinterprets it without converting
        // the number.
        const uint32_t bits = static_cast<uint32_t>(value.bits);
        float number = 0.0f;
        std::memcpy(&number, &bits, sizeof(number));
        return std::isfinite(number);
    }

    bool CheckFiniteFloats(const SourceObject& object, std::initializer_list<const char*> paths,
                           StripFieldProblem& problem)
    {
        for (const char* path : paths)
        {
            const FieldLayout* layout = nullptr;
            const FieldValue* value = FieldAt(object.layout->root, object.value, path, &layout);
            // Only four-byte floats can be read this way, so any other kind is skipped.
            if (value == nullptr || layout->valueKind != ValueKind::Float || layout->byteSize != 4)
                continue;
            if (!IsFiniteFloat(*value))
            {
                problem.field = path;
                problem.error = "must be a finite number";
                problem.line = value->line;
                return false;
            }
        }
        return true;
    }

    /// Finite and not below 0: a size, a lifetime or a rate.
    bool CheckNonNegativeFloats(const SourceObject& object, std::initializer_list<const char*> paths,
                                StripFieldProblem& problem)
    {
        // This has to come first: NaN compares false with everything and would slip past the test
        // below. It also means a later field that is infinite is reported before an earlier one
        // that is negative. Zero passes, as does -0.
        if (!CheckFiniteFloats(object, paths, problem))
            return false;
        for (const char* path : paths)
        {
            const FieldLayout* layout = nullptr;
            const FieldValue* value = FieldAt(object.layout->root, object.value, path, &layout);
            if (value == nullptr || layout->valueKind != ValueKind::Float || layout->byteSize != 4)
                continue;
            const uint32_t bits = static_cast<uint32_t>(value->bits);
            float number = 0.0f;
            std::memcpy(&number, &bits, sizeof(number));
            if (number < 0.0f)
            {
                problem.field = path;
                problem.error = "must not be negative";
                problem.line = value->line;
                return false;
            }
        }
        return true;
    }

    /// The flare layouts that have an image rule, and the most images an element may name.
    constexpr int64_t kMaxFlareLayout = 64;
    constexpr uint64_t kMaxFlareImageIndex = 4096;

    int64_t SignedValue(const FieldLayout& layout, const FieldValue& value)
    {
        if (layout.valueKind != ValueKind::Signed)
            return static_cast<int64_t>(value.bits);
        // Moves the value's sign bit to the top and shifts back, which copies the sign down. Four
        // bytes of 0xFFFFFFFF shift by 32 each way and give -1. The size must be 1 to 8 bytes,
        // since 0 would shift by the full 64.
        const unsigned shift = 64u - 8u * layout.byteSize;
        return static_cast<int64_t>(value.bits << shift) >> shift;
    }

    bool CheckFlare(const SourceObject& object, StripFieldProblem& problem)
    {
        const FieldLayout* layout = nullptr;
        if (const FieldValue* value = FieldAt(object.layout->root, object.value, "m_TextureLayout", &layout))
        {
            const int64_t number = SignedValue(*layout, *value);
            if (number < 0 || number > kMaxFlareLayout)
            {
                problem.field = "m_TextureLayout";
                problem.error = "is " + std::to_string(number) + "; a flare layout is 0 to 64";
                problem.line = value->line;
                return false;
            }
        }
        // `layout` may still describe m_TextureLayout if this lookup fails, so the null test must
        // stay ahead of its use.
        const FieldValue* elements = FieldAt(object.layout->root, object.value, "m_Elements", &layout);
        if (elements == nullptr || layout->shape != FieldShape::List)
            return true;
        const FieldLayout& element = layout->Element();
        // Elements share one layout, so the field's position is looked up once for the whole list.
        const int imageIndex = element.FindField("m_ImageIndex");
        if (imageIndex < 0)
            return true;
        for (size_t i = 0; i < elements->items.size(); ++i)
        {
            const FieldValue& item = elements->items[i];
            if (static_cast<size_t>(imageIndex) >= item.items.size())
                continue;
            const FieldValue& index = item.items[static_cast<size_t>(imageIndex)];
            // Compared as unsigned bits: 4096 itself passes, and a 32-bit -1 is far above the
            // limit and is refused as well.
            if (index.bits > kMaxFlareImageIndex)
            {
                // Names the element by its zero-based position, such as
                // "m_Elements[2].m_ImageIndex" for the third.
                problem.field = "m_Elements[" + std::to_string(i) + "].m_ImageIndex";
                problem.error = "is " + std::to_string(index.bits) + "; an element names an image up to 4096";
                problem.line = index.line;
                return false;
            }
        }
        return true;
    }
} // namespace

bool CheckStripFields(const SourceObject& object, StripFieldProblem& problem)
{
    // Without a layout no field can be found by name, so the object is accepted as it is.
    if (object.layout == nullptr)
        return true;
    if (object.className == "LineRenderer")
    {
        const FieldLayout* layout = nullptr;
        const FieldValue* positions = FieldAt(object.layout->root, object.value, "m_Positions", &layout);
        // The limit itself is allowed; only a longer list is refused.
        if (positions != nullptr && positions->items.size() > kMaxBuiltLinePositions)
        {
            problem.field = "m_Positions";
            problem.line = positions->line;
            problem.error = "holds " + std::to_string(positions->items.size()) + " points; a line takes at most " +
                            std::to_string(kMaxBuiltLinePositions);
            return false;
        }
        return CheckFiniteFloats(object, {"m_Parameters.startWidth", "m_Parameters.endWidth"}, problem);
    }
    // Line and trail widths need only be finite, while the sizes, energies and rates below must
    // also not be negative.
    if (object.className == "TrailRenderer")
        return CheckFiniteFloats(object, {"m_Time", "m_StartWidth", "m_EndWidth"}, problem);
    if (object.className == "EllipsoidParticleEmitter" || object.className == "MeshParticleEmitter")
        return CheckNonNegativeFloats(
            object, {"minSize", "maxSize", "minEnergy", "maxEnergy", "minEmission", "maxEmission"}, problem);
    if (object.className == "Flare")
        return CheckFlare(object, problem);
    if (object.className == "Halo")
        return CheckNonNegativeFloats(object, {"m_Size"}, problem);
    return true;
}
