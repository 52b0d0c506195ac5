using FenraEngine;

namespace FenraEngineTests
{
    // Gizmos draw nothing in the player: every call returns, whatever it is given, and the state reads fixed.
    public static class GizmosTests
    {
        [Test]
        public static void TheColourAndMatrixReadWhiteAndIdentityWhateverIsAssigned()
        {
            Assert.AreEqual(new Color(1, 1, 1, 1), Gizmos.color, "colour before");
            Assert.AreEqual(Matrix4x4.identity, Gizmos.matrix, "matrix before");
            Gizmos.color = Color.red;
            Gizmos.matrix = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, new Vector3(2, 2, 2));
            Assert.AreEqual(new Color(1, 1, 1, 1), Gizmos.color, "colour after");
            Assert.AreEqual(Matrix4x4.identity, Gizmos.matrix, "matrix after");
        }

        [Test]
        public static void EveryDrawingCallReturnsQuietlyForAnyArguments()
        {
            using (TestScene scene = new TestScene())
            {
                Vector3 nan = new Vector3(float.NaN, float.PositiveInfinity, -1e30f);
                Gizmos.DrawLine(Vector3.zero, nan);
                Gizmos.DrawRay(nan, Vector3.one);
                Gizmos.DrawRay(new Ray(Vector3.zero, Vector3.forward));
                Gizmos.DrawWireSphere(nan, -1);
                Gizmos.DrawSphere(Vector3.zero, float.NaN);
                Gizmos.DrawWireCube(Vector3.zero, nan);
                Gizmos.DrawCube(nan, Vector3.zero);
                Gizmos.DrawIcon(Vector3.zero, null);
                Gizmos.DrawIcon(Vector3.zero, "missing icon");
                Gizmos.DrawGUITexture(new Rect(0, 0, 10, 10), null);
                Gizmos.DrawGUITexture(new Rect(0, 0, 10, 10), null, null);
                Gizmos.DrawGUITexture(new Rect(0, 0, -10, 10), null, -1, -2, -3, -4);
                Gizmos.DrawGUITexture(new Rect(0, 0, 10, 10), null, 1, 2, 3, 4, null);
                Gizmos.DrawFrustum(Vector3.zero, 60, 100, 0.3f, 1.5f);
                Assert.AreEqual(0, scene.Log.Count, "nothing reported: " + scene.LogText());
            }
        }
    }
}
