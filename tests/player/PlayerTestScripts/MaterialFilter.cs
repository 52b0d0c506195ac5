using FenraEngine;

namespace FenraPlayerTests
{
    // An image filter on a camera: the picture passes through the material on its way to the next filter or the
    // screen.
    public class MaterialFilter : MonoBehaviour
    {
        public Material material;

        private void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            Graphics.Blit(source, destination, material);
        }
    }
}
