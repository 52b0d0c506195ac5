using FenraEngine;

namespace FenraPlayerTests
{
    // Casts a ray down through the scene as it wakes, the first thing the first scene runs, and prints
    // "awake ray: hit <name>" or "awake ray: none" on standard output.
    public class QueryProbe : MonoBehaviour
    {
        private void Awake()
        {
            RaycastHit hit;
            bool found = Physics.Raycast(new Vector3(0, 10, 5), Vector3.down, out hit);
            System.Console.Out.WriteLine(found ? "awake ray: hit " + hit.collider.name : "awake ray: none");
            System.Console.Out.Flush();
        }
    }
}
