using FenraEngine;

namespace FenraPlayerTests
{
    // On a camera: after it rendered, draws a blue quad over the top-left tenth of its view in immediate mode, and
    // on its first render logs whether a box ahead of it and one behind it are inside its frustum.
    public class CornerQuadProbe : MonoBehaviour
    {
        public Material material;

        private bool m_Logged;

        private void OnPostRender()
        {
            material.SetPass(0);
            GL.PushMatrix();
            GL.LoadOrtho();
            GL.Begin(GL.QUADS);
            GL.Color(new Color(0, 0, 1, 1));
            GL.Vertex3(0, 0.9f, 0);
            GL.Vertex3(0.1f, 0.9f, 0);
            GL.Vertex3(0.1f, 1, 0);
            GL.Vertex3(0, 1, 0);
            GL.End();
            GL.PopMatrix();

            if (m_Logged)
                return;
            m_Logged = true;
            Plane[] planes = GeometryUtility.CalculateFrustumPlanes(GetComponent<Camera>());
            Debug.Log(GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(0, 0, 10), Vector3.one)));
            Debug.Log(GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(0, 0, -10), Vector3.one)));
        }
    }
}
