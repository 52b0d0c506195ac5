using System;
using FenraEngine;

namespace FenraPlayerTests
{
    // Asks its camera for a depth texture drawn before the scene and logs the mode the camera kept, once.
    public class DepthTextureProbe : MonoBehaviour
    {
        private bool m_Told;

        private void Awake()
        {
            GetComponent<Camera>().depthTextureMode = DepthTextureMode.Depth;
        }

        private void OnPostRender()
        {
            if (m_Told)
                return;
            m_Told = true;
            Console.Out.WriteLine("depth texture mode: " + GetComponent<Camera>().depthTextureMode);
            Console.Out.Flush();
        }
    }
}
