using FenraEngine;

namespace FenraPlayerTests
{
    // Builds, in Start, the line that the strip project's authored scene describes: three points from x -1 to 1
    // at y 1, five units ahead, widths 1 to 0, white to transparent black.
    public class LineBuilderProbe : MonoBehaviour
    {
        private void Start()
        {
            LineRenderer line = GetComponent<LineRenderer>();
            line.useWorldSpace = true;
            line.SetVertexCount(3);
            line.SetPosition(0, new Vector3(-1, 1, 5));
            line.SetPosition(1, new Vector3(0, 1, 5));
            line.SetPosition(2, new Vector3(1, 1, 5));
            line.SetWidth(1, 0);
            line.SetColors(new Color(1, 1, 1, 1), new Color(0, 0, 0, 0));
        }
    }
}
