using System;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // One host of a master-server list. The engine fills new records field by field in this order, so the order
    // and the width of each field are fixed: the two flags take a whole 32-bit slot each (0 or 1). Records are
    // copies; changing one changes nothing in the engine.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class HostData
    {
        private int m_Nat;
        private string m_GameType;
        private string m_GameName;
        private int m_ConnectedPlayers;
        private int m_PlayerLimit;
        private string[] m_IP;
        private int m_Port;
        private int m_PasswordProtected;
        private string m_Comment;
        private string m_GUID;

        // The host was registered with NAT punch-through.
        public bool useNat
        {
            get { return m_Nat != 0; }
            set { m_Nat = value ? 1 : 0; }
        }

        public string gameType
        {
            get { return m_GameType; }
            set { m_GameType = value; }
        }

        public string gameName
        {
            get { return m_GameName; }
            set { m_GameName = value; }
        }

        public int connectedPlayers
        {
            get { return m_ConnectedPlayers; }
            set { m_ConnectedPlayers = value; }
        }

        public int playerLimit
        {
            get { return m_PlayerLimit; }
            set { m_PlayerLimit = value; }
        }

        // The host's addresses as dotted text.
        public string[] ip
        {
            get { return m_IP; }
            set { m_IP = value; }
        }

        public int port
        {
            get { return m_Port; }
            set { m_Port = value; }
        }

        public bool passwordProtected
        {
            get { return m_PasswordProtected != 0; }
            set { m_PasswordProtected = value ? 1 : 0; }
        }

        public string comment
        {
            get { return m_Comment; }
            set { m_Comment = value; }
        }

        // The host's GUID as decimal text.
        public string guid
        {
            get { return m_GUID; }
            set { m_GUID = value; }
        }
    }
}
