using FenraEngine;

namespace FenraPlayerTests
{
    // Loads the flare scene around itself when it starts, and on its tenth frame steps onto the line from the
    // camera at the origin to the far flare at (12, 8, 50), printing "flare cover: <frame>". Its object carries a
    // box collider and nothing that draws, so only the flare's occlusion test sees it.
    public class FlareCover : MonoBehaviour
    {
        private const int kCoverFrame = 10;
        private int m_Frame;

        private void Start()
        {
            Application.LoadLevelAdditive("Flares");
        }

        private void Update()
        {
            m_Frame++;
            if (m_Frame != kCoverFrame)
                return;
            transform.position = new Vector3(6, 4, 25);
            System.Console.Out.WriteLine("flare cover: " + m_Frame);
            System.Console.Out.Flush();
        }
    }
}
