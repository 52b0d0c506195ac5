using System;
using FenraEngine;

namespace FenraPlayerTests
{
    // The state a network view observes on both players. On the server, for its first 20 frames with a player,
    // it counts and slides the "Cube" along x by 0.05 a frame, then holds; its OnSerializeNetworkView carries the
    // count. When the player leaves, the server prints "cube x N" and "counter N" as it last sent them.
    public class NetworkCounterState : MonoBehaviour
    {
        public int count;

        private void Update()
        {
            if (!Network.isServer || Network.connections.Length == 0 || count >= 20)
                return;
            count++;
            Transform cube = GameObject.Find("Cube").transform;
            Vector3 position = cube.position;
            position.x += 0.05f;
            cube.position = position;
        }

        private void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            stream.Serialize(ref count);
        }

        private void OnPlayerDisconnected(NetworkPlayer player)
        {
            Print("cube x " + GameObject.Find("Cube").transform.position.x.ToString("F4"));
            Print("counter " + count);
        }

        internal static void Print(string line)
        {
            Console.Out.WriteLine(line);
            Console.Out.Flush();
        }
    }
}
