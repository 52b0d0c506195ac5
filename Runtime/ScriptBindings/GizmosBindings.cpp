// Bindings of FenraEngine.Gizmos (scripting-api/rendering/Gizmos.cs). The player draws no gizmos: every drawing
// call is accepted and ignored whatever its arguments (null ones included), the colour reads white and the matrix
// the identity, and assigning either keeps nothing.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"

namespace
{
    // Lets scripts bind and call the gizmo API in a build that has nothing to draw with. The
    // drawing calls and the two setters have empty bodies, while the two getters write a constant
    // through the pointer the caller supplies. No state sits behind them, so calls may come in any
    // order and one never affects another. RegisterGizmosBindings ties each managed name to its
    // stub, and one stub may serve several names.
    void Gizmos_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*) {}
    void Gizmos_INTERNAL_CALL_DrawSphere(const Vector3f*, float) {}
    void Gizmos_INTERNAL_CALL_DrawCube(const Vector3f*, const Vector3f*) {}
    void Gizmos_INTERNAL_CALL_DrawIcon(const Vector3f*, MonoString*) {}
    // The parameters are unnamed because nothing reads them, but their types and order still
    // matter: the runtime passes arguments by the managed declaration, so this list has to keep
    // matching it.
    void Gizmos_INTERNAL_CALL_DrawGUITexture(const Rectf*, MonoObject*, int32_t, int32_t, int32_t, int32_t, MonoObject*)
    {
    }
    void Gizmos_INTERNAL_CALL_DrawFrustum(const Vector3f*, float, float, float, float) {}

    // The result travels through the pointer, not a return value, and is written without a test,
    // so the caller must supply storage for one colour.
    void Gizmos_INTERNAL_get_color(ColorRGBAf* color)
    {
        *color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }

    // After a script assigns red (1, 0, 0, 1), the getter still gives (1, 1, 1, 1).
    void Gizmos_INTERNAL_set_color(const ColorRGBAf*) {}

    void Gizmos_INTERNAL_get_matrix(Matrix4x4f* matrix)
    {
        *matrix = Matrix4x4f::identity;
    }

    void Gizmos_INTERNAL_set_matrix(const Matrix4x4f*) {}
} // namespace

void RegisterGizmosBindings()
{
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_CALL_DrawLine", Gizmos_INTERNAL_CALL_DrawLine);
    // The wire and solid forms take the same parameters, so both names share one empty stub; the
    // cubes below do likewise.
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_CALL_DrawWireSphere", Gizmos_INTERNAL_CALL_DrawSphere);
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_CALL_DrawSphere", Gizmos_INTERNAL_CALL_DrawSphere);
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_CALL_DrawWireCube", Gizmos_INTERNAL_CALL_DrawCube);
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_CALL_DrawCube", Gizmos_INTERNAL_CALL_DrawCube);
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_CALL_DrawIcon", Gizmos_INTERNAL_CALL_DrawIcon);
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_CALL_DrawGUITexture", Gizmos_INTERNAL_CALL_DrawGUITexture);
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_CALL_DrawFrustum", Gizmos_INTERNAL_CALL_DrawFrustum);
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_get_color", Gizmos_INTERNAL_get_color);
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_set_color", Gizmos_INTERNAL_set_color);
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_get_matrix", Gizmos_INTERNAL_get_matrix);
    InternalCalls::Register("FenraEngine.Gizmos::INTERNAL_set_matrix", Gizmos_INTERNAL_set_matrix);
}
