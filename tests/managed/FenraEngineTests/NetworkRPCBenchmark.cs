using System;
using System.Runtime.CompilerServices;
using FenraEngine;

namespace FenraEngineTests
{
    // The engine's cost of an RPC sent with mode All on a server without players (packed, invoked here, sent to
    // nobody), with the (class, name) -> method cache against working the method's attribute and declaration out
    // on every call, in this run. What the calling script pays on its own side (the loop, boxing the argument,
    // the params array, the call) is timed alone and taken off both. Run with --tests=NetworkRPCBenchmark.
    public static class NetworkRPCBenchmark
    {
        private const int kCalls = 200;
        private const int kRounds = 400;

        // The shape of NetworkView.RPC without the engine behind it: what a call costs its caller.
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void CallerSideOnly(NetworkView view, string name, RPCMode mode, params object[] args)
        {
        }

        [Benchmark]
        public static void CachedMethodsAgainstALookUpOnEveryCall()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject board = scene.Make("Board");
                NetworkView view = board.AddComponent<NetworkView>();
                view.stateSynchronization = NetworkStateSynchronization.Off;
                board.AddComponent<Behaviours.RPCScoreScript>();
                Network.InitializeServer(0, 0, false);
                try
                {
                    Action calls = () => {
                        for (int i = 0; i < kCalls; i++)
                            view.RPC("Nothing", RPCMode.All, 1.5f);
                    };
                    Action callerSide = () => {
                        for (int i = 0; i < kCalls; i++)
                            CallerSideOnly(view, "Nothing", RPCMode.All, 1.5f);
                    };
                    // Round by round in turn, so a change in the machine's load reaches all three alike.
                    double caller = double.MaxValue;
                    double uncached = double.MaxValue;
                    double cached = double.MaxValue;
                    for (int round = 0; round < kRounds; round++)
                    {
                        caller = Math.Min(caller, BenchmarkTimer.BestMicroseconds(1, callerSide));
                        NetworkHooks.SetRPCMethodCache(false);
                        uncached = Math.Min(uncached, BenchmarkTimer.BestMicroseconds(1, calls));
                        NetworkHooks.SetRPCMethodCache(true);
                        cached = Math.Min(cached, BenchmarkTimer.BestMicroseconds(1, calls));
                    }
                    Console.WriteLine("{0} calls, the caller's side alone: {1:F2} us", kCalls, caller);
                    Console.WriteLine("{0} RPCs, method looked up on every call: {1:F2} us (baseline)", kCalls,
                                      uncached);
                    Console.WriteLine("{0} RPCs with the method cache: {1:F2} us", kCalls, cached);
                    Console.WriteLine("cached / looked up, caller's side included: {0:F3}", cached / uncached);
                    Console.WriteLine("cached / looked up: {0:F3}", (cached - caller) / (uncached - caller));
                }
                finally
                {
                    NetworkHooks.SetRPCMethodCache(true);
                    Network.Disconnect(0);
                }
            }
        }
    }
}
