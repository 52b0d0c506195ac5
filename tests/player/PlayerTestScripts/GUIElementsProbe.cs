using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Drives the screen GUI scene from a script: at Start the GUI text shows "SCORE 42" moved by (10, -10) pixels,
    // the GUI texture gets a white texture tinted green, and the 3D text "Scripted" reads "HELLO" at twice its size.
    // Once the layer has drawn (elements join its list at a draw), it prints what the layer finds at the texture's
    // centre and at an empty point, and the text's rectangle, as "probe: " lines.
    public class GUIElementsProbe : MonoBehaviour
    {
        public GUIText score;
        public GUITexture badge;
        public TextMesh scripted;
        private int m_Frame;

        private static void Print(string line)
        {
            System.Console.Out.WriteLine("probe: " + line);
            System.Console.Out.Flush();
        }

        private void Start()
        {
            score.text = "SCORE 42";
            score.pixelOffset = new Vector2(10, -10);
            score.font = null;
            Print("font " + score.font.name);
            Texture2D white = new Texture2D(4, 4);
            Color[] pixels = new Color[16];
            for (int i = 0; i < pixels.Length; i++)
                pixels[i] = Color.white;
            white.SetPixels(pixels);
            white.Apply();
            badge.texture = white;
            // A GUI texture's colour draws doubled: 0.5 is the texture's own brightness.
            badge.color = new Color(0, 0.5f, 0, 0.5f);
            scripted.text = "HELLO";
            scripted.characterSize = 2;
        }

        private void Update()
        {
            if (++m_Frame != 2)
                return;
            GUILayer layer = Camera.main.GetComponent<GUILayer>();
            Rect badgeRect = badge.GetScreenRect();
            GUIElement atBadge =
                layer.HitTest(new Vector3(badgeRect.x + badgeRect.width / 2, badgeRect.y + badgeRect.height / 2, 0));
            GUIElement atNothing = layer.HitTest(new Vector3(2, 2, 0));
            Print("hit " + (atBadge != null ? atBadge.name : "null"));
            Print("hit " + (atNothing != null ? atNothing.name : "null"));
            Rect text = score.GetScreenRect();
            Print(string.Format(CultureInfo.InvariantCulture, "text {0} {1} {2} {3}", text.x, text.y, text.width,
                                text.height));
        }
    }
}
