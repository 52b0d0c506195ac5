using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // Frustum planes of a camera or a matrix, and the test of a box against planes, for culling of one's own.
    public sealed class GeometryUtility
    {
        public GeometryUtility()
        {
        }

        // A new array of the six planes of the camera's view: left, right, bottom, top, near, far, each pointing
        // into the frustum with a normal of length 1.
        public static Plane[] CalculateFrustumPlanes(Camera camera)
        {
            return CalculateFrustumPlanes(camera.projectionMatrix * camera.worldToCameraMatrix);
        }

        public static Plane[] CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
        {
            Plane[] planes = new Plane[6];
            Internal_ExtractPlanes(planes, worldToProjectionMatrix);
            return planes;
        }

        private static void Internal_ExtractPlanes(Plane[] planes, Matrix4x4 worldToProjectionMatrix)
        {
            INTERNAL_CALL_Internal_ExtractPlanes(planes, ref worldToProjectionMatrix);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_ExtractPlanes(Plane[] planes,
                                                                        ref Matrix4x4 worldToProjectionMatrix);

        // True unless the box lies wholly behind one of the planes (a box touching a plane counts as inside). Only
        // the first 32 planes are tested; no planes at all give true.
        public static bool TestPlanesAABB(Plane[] planes, Bounds bounds)
        {
            return INTERNAL_CALL_TestPlanesAABB(planes, ref bounds);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_TestPlanesAABB(Plane[] planes, ref Bounds bounds);
    }
}
