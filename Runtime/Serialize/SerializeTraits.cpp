// The math value types marked as plain transfer data must be laid out exactly as they are serialized: their float
// fields in transfer order with nothing between them.

#include "Runtime/Serialize/SerializeTraits.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstddef>

#define FENRA_CHECK_PLAIN_LAYOUT(Type, count, first, last)                                                             \
    static_assert(std::is_trivially_copyable_v<Type> && sizeof(Type) == (count) * sizeof(float) &&                     \
                      offsetof(Type, first) == 0 && offsetof(Type, last) == ((count)-1) * sizeof(float),               \
                  #Type " is marked as plain transfer data but is not laid out as its serialized floats")

FENRA_CHECK_PLAIN_LAYOUT(Vector2f, 2, x, y);
FENRA_CHECK_PLAIN_LAYOUT(Vector3f, 3, x, z);
FENRA_CHECK_PLAIN_LAYOUT(Vector4f, 4, x, w);
FENRA_CHECK_PLAIN_LAYOUT(Quaternionf, 4, x, w);
FENRA_CHECK_PLAIN_LAYOUT(ColorRGBAf, 4, r, a);
FENRA_CHECK_PLAIN_LAYOUT(Rectf, 4, x, height);
