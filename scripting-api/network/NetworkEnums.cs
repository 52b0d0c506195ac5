namespace FenraEngine
{
    // How a connect or a server start ended: 0 success, negative codes from the engine, the others the kit's
    // event codes.
    public enum NetworkConnectionError
    {
        Succeeded = 0,
        PeerStartFailed = -2,
        ConnectRefusedByKit = -3,
        EmptyAddressList = -4,
        NoPongFromAddresses = -5,
        AttemptFailed = 15,
        AlreadyConnectedThere = 16,
        ServerFull = 18,
        KeyMismatch = 21,
        Banned = 22,
        WrongPassword = 23,
        NATTargetMissing = 69,
        NATTargetLost = 71,
        NATPunchFailed = 73,
    }

    // Why a connection ended: a notice from the other side, or silence past the time-out.
    public enum NetworkDisconnection
    {
        NoticeReceived = 19,
        Lost = 20,
    }

    // 0 logs errors only; 1 adds informational lines, 2 every detail.
    public enum NetworkLogLevel
    {
        Errors = 0,
        Info = 1,
        Detail = 2,
    }

    // What the connection test found: Error (a new test only after 11 seconds), Unknown while a test runs, a
    // public address that outside hosts reached, could not reach or had no server to reach, or the kind of
    // address translator in the way.
    public enum ConnectionTestResult
    {
        Error = -2,
        Unknown = -1,
        PublicReachable = 2,
        PublicPortBlocked = 3,
        PublicNoServer = 4,
        NATPortRestricted = 5,
        NATSymmetric = 6,
        NATFullCone = 7,
        NATAddressRestricted = 8,
    }

    public enum NetworkPeerType
    {
        Disconnected = 0,
        Server = 1,
        Client = 2,
    }

    // What OnMasterServerEvent reports: a refused registration (no game type, no game name, no running server),
    // a registration the master server accepted, or one host of a host list that arrived.
    public enum MasterServerEvent
    {
        RegistrationFailedGameType = 0,
        RegistrationFailedGameName = 1,
        RegistrationFailedNoServer = 2,
        RegistrationSucceeded = 3,
        HostListReceived = 4,
    }
}
