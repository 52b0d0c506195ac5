using System;
using System.IO;
using System.Threading;
using FenraEngine;

namespace FenraPlayerTests
{
    // Plays the role in FENRA_TEST_RPC_ROLE on the port in FENRA_TEST_NETWORK_PORT:
    // - "server": a server for 4 players that quits once player 1 has left;
    // - "instantiator": a client that, from frame 20 on and once connected, instantiates the ball at (0, 0, 5) and
    //   calls SetScore(7) on it for all, buffered; from frame 90 on, once the file FENRA_TEST_RPC_GO exists, it
    //   destroys the ball over the network and leaves 30 frames later;
    // - "late": a client that connects and stays until its last frame.
    // It prints what it does and hears, and sleeps a few milliseconds a frame so the other players keep pace.
    public class NetworkRPCProbe : MonoBehaviour
    {
        public GameObject ball;
        private string m_Role;
        private bool m_Connected;
        private GameObject m_Ball;
        private int m_DestroyedFrame = -1;

        private void Start()
        {
            m_Role = Environment.GetEnvironmentVariable("FENRA_TEST_RPC_ROLE");
            int port = int.Parse(Environment.GetEnvironmentVariable("FENRA_TEST_NETWORK_PORT"));
            if (m_Role == "server")
                Print("InitializeServer " + (int)Network.InitializeServer(4, port, false));
            else
                Print("Connect " + (int)Network.Connect("127.0.0.1", port));
        }

        private void Update()
        {
            Thread.Sleep(10);
            if (m_Role != "instantiator" || !m_Connected)
                return;
            if (m_Ball == null && m_DestroyedFrame < 0 && Time.frameCount >= 20)
            {
                m_Ball = (GameObject)Network.Instantiate(ball, new Vector3(0, 0, 5), Quaternion.identity, 0);
                Print("instantiated " + m_Ball.name + " " + m_Ball.networkView.viewID);
                m_Ball.networkView.RPC("SetScore", RPCMode.AllBuffered, 7);
            }
            string go = Environment.GetEnvironmentVariable("FENRA_TEST_RPC_GO");
            if (m_Ball != null && Time.frameCount >= 90 && File.Exists(go))
            {
                Network.Destroy(m_Ball);
                m_DestroyedFrame = Time.frameCount;
                m_Ball = null;
            }
            if (m_DestroyedFrame >= 0 && Time.frameCount >= m_DestroyedFrame + 30)
            {
                m_Connected = false;
                Network.Disconnect();
                Quit();
            }
        }

        private void OnConnectedToServer()
        {
            Print("OnConnectedToServer player " + Network.player);
            m_Connected = true;
        }

        private void OnPlayerConnected(NetworkPlayer player)
        {
            Print("OnPlayerConnected " + player);
        }

        private void OnPlayerDisconnected(NetworkPlayer player)
        {
            Print("OnPlayerDisconnected " + player);
            if (player.ToString() == "1")
                Quit();
        }

        private void Quit()
        {
            enabled = false;
            Application.Quit();
        }

        public static void Print(string line)
        {
            Console.Out.WriteLine(line);
            Console.Out.Flush();
        }
    }

    // The ball's script: each network copy wakes when it arrives and says so, as it does for every SetScore call
    // and when it is destroyed.
    public class NetworkBall : MonoBehaviour
    {
        private void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            gameObject.active = true;
            NetworkRPCProbe.Print("ball arrived " + networkView.viewID + " owner " + networkView.owner);
        }

        [RPC]
        private void SetScore(int score, NetworkMessageInfo info)
        {
            NetworkRPCProbe.Print("SetScore " + score + " from " + info.sender);
        }

        private void OnDestroy()
        {
            NetworkRPCProbe.Print("ball destroyed");
        }
    }
}
