using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // A player of a network session by its index: 0 the server, -1 nobody, -2 the server behind the relay proxy,
    // the others the clients. It crosses into the engine as the bare index.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkPlayer
    {
        internal int index;

        // Players are not made from addresses: the engine hands them out.
        public NetworkPlayer(string ip, int port)
        {
            index = 0;
            Debug.Log("A NetworkPlayer made by hand names no connected player; use Network.connections.");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string Internal_GetIPAddress(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetPort(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string Internal_GetExternalIP();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetExternalPort();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string Internal_GetLocalIP();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetLocalPort();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetPlayerIndex();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string Internal_GetGUID(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string Internal_GetLocalGUID();

        public string ipAddress
        {
            get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalIP() : Internal_GetIPAddress(index); }
        }

        public int port
        {
            get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(index); }
        }

        public string guid
        {
            get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalGUID() : Internal_GetGUID(index); }
        }

        public string externalIP
        {
            get { return Internal_GetExternalIP(); }
        }

        public int externalPort
        {
            get { return Internal_GetExternalPort(); }
        }

        public static NetworkPlayer unassigned
        {
            get
            {
                NetworkPlayer player;
                player.index = -1;
                return player;
            }
        }

        public override string ToString()
        {
            return index.ToString();
        }

        public override int GetHashCode()
        {
            return index;
        }

        public override bool Equals(object other)
        {
            return other is NetworkPlayer && ((NetworkPlayer)other).index == index;
        }

        public static bool operator ==(NetworkPlayer a, NetworkPlayer b)
        {
            return a.index == b.index;
        }

        public static bool operator !=(NetworkPlayer a, NetworkPlayer b)
        {
            return a.index != b.index;
        }
    }
}
