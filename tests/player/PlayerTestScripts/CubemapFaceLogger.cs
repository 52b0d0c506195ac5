using FenraEngine;

namespace FenraPlayerTests
{
    // Renders the scene into a small cube map from its camera's place at start and logs each face's centre pixel
    // as "cube face <face> r g b" in whole bytes.
    public class CubemapFaceLogger : MonoBehaviour
    {
        private const int kSize = 64;

        private void Start()
        {
            Cubemap cube = new Cubemap(kSize, TextureFormat.ARGB32, false);
            if (!GetComponent<Camera>().RenderToCubemap(cube))
            {
                Debug.Log("cube map render refused");
                return;
            }
            for (int face = 0; face < 6; ++face)
            {
                Color c = cube.GetPixel((CubemapFace)face, kSize / 2, kSize / 2);
                Debug.Log("cube face " + (CubemapFace)face + " " + Byte(c.r) + " " + Byte(c.g) + " " + Byte(c.b));
            }
        }

        private static int Byte(float v)
        {
            return Mathf.RoundToInt(Mathf.Clamp01(v) * 255.0f);
        }
    }
}
