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
