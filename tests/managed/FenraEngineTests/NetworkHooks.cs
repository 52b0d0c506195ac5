using System.Runtime.CompilerServices;
using FenraEngine;

namespace FenraEngineTests
{
    // Registered by the script test host (tests/managed/NetworkHooks.cpp).
    internal static class NetworkHooks
    {
        // The view's state message (byte 27, the time, id 127, the view ID, the payload), or null when its
        // observed component wrote nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] WriteState(NetworkView view);

        // The view's state message delta-coded against a previous state record, or null when nothing changed;
        // the record it leaves comes back in newState.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] WriteDeltaState(NetworkView view, byte[] previousState, out byte[] newState);

        // Turns the RPC machinery's (class, name) -> method cache on or off (benchmarks).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetRPCMethodCache(bool enabled);

        // Hands the view's game object a call with one float argument, as one from player 1 that has arrived.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReceiveRPC(NetworkView view, string name, float value);

        // Hands the view's game object a call whose arguments are these bytes off the wire, as one from player 1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReceiveRPCBytes(NetworkView view, string name, byte[] arguments);

        // Reads such a message into the view as an update from player 1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReceiveState(NetworkView view, byte[] message);

        // The master server's host list becomes this one host (2 of 8 players, password protected, no comment).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ListHost(string name, int port, string address, string guid, bool useNat);
    }
}
