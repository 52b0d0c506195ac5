using System;

namespace FenraEngine
{
    // Marks a script method that other peers may call through a network view; a method without it is never
    // called remotely.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute
    {
        public RPC()
        {
        }
    }

    // Who runs a remote procedure call: the low two bits choose the receivers (the server, the others, or all,
    // with the sender itself at once); the bit of value 4 keeps the call for players who join later.
    public enum RPCMode
    {
        Server = 0,
        Others = 1,
        OthersBuffered = 5,
        All = 2,
        AllBuffered = 6,
    }
}
