#pragma once
// Values of render state that a shader writes either as literals or as the names of material properties.
//
// Property names are FastPropertyName indices. Both are plain aggregates without member defaults: the grammar
// carries them in its value union, which needs trivial types. Make them with the functions below.

#include <cstdint>

namespace Tintforge
{
    /// A float, or the float property `property` when that is not -1.
    struct FloatRef
    {
        float value;
        int32_t property;

        static constexpr FloatRef Literal(float v) { return FloatRef{v, -1}; }
        static constexpr FloatRef Property(int32_t name) { return FloatRef{0.0f, name}; }
        bool IsLiteral() const { return property == -1; }
    };

    /// Four components, each a FloatRef; or, when `property` is not -1, the whole vector property of that name
    /// (the components are then ignored).
    struct VectorRef
    {
        FloatRef components[4];
        int32_t property;

        static constexpr VectorRef Literal(float x, float y, float z, float w)
        {
            return VectorRef{{FloatRef::Literal(x), FloatRef::Literal(y), FloatRef::Literal(z), FloatRef::Literal(w)},
                             -1};
        }
        static constexpr VectorRef Components(FloatRef x, FloatRef y, FloatRef z, FloatRef w)
        {
            return VectorRef{{x, y, z, w}, -1};
        }
        static constexpr VectorRef Property(int32_t name)
        {
            return VectorRef{{FloatRef::Literal(0), FloatRef::Literal(0), FloatRef::Literal(0), FloatRef::Literal(0)},
                             name};
        }
        bool IsProperty() const { return property != -1; }
    };
} // namespace Tintforge
