using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Walks its character controller along +x at 3 m/s with SimpleMove every frame, and prints
    // "controller: <name> <frame> <flags> <x> <y> <z>" after each move and "controller hit: <name> <collider>" for
    // every shape a move touched.
    public class ControllerWalker : MonoBehaviour
    {
        private int m_Frame;

        private void Update()
        {
            m_Frame++;
            CharacterController controller = (CharacterController)GetComponent(typeof(CharacterController));
            controller.SimpleMove(new Vector3(3, 0, 0));
            Vector3 p = transform.position;
            string line = string.Format(CultureInfo.InvariantCulture, "controller: {0} {1} {2} {3:R} {4:R} {5:R}",
                                        gameObject.name, m_Frame, (int)controller.collisionFlags, p.x, p.y, p.z);
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }

        private void OnControllerColliderHit(ControllerColliderHit hit)
        {
            System.Console.Out.WriteLine("controller hit: " + gameObject.name + " " + hit.collider.gameObject.name);
            System.Console.Out.Flush();
        }
    }
}
