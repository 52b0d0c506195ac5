using System;
using FenraEngine;

namespace FenraEngineTests
{
    // The engine's cost of an RPC sent with mode All on a server without players (packed, invoked here, sent to
    // nobody), with the (class, name) -> method cache against working the method's attribute and declaration out
    // on every call, in this run. Run with --tests=NetworkRPCBenchmark.
    public static class NetworkRPCBenchmark
    {
        private const int kCalls = 200;
        private const int kRounds = 40;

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
                    NetworkHooks.SetRPCMethodCache(false);
                    double uncached = BenchmarkTimer.BestMicroseconds(kRounds, calls);
                    NetworkHooks.SetRPCMethodCache(true);
                    double cached = BenchmarkTimer.BestMicroseconds(kRounds, calls);
                    Console.WriteLine("{0} RPCs, method looked up on every call: {1:F2} us (baseline)", kCalls,
                                      uncached);
                    Console.WriteLine("{0} RPCs with the method cache: {1:F2} us", kCalls, cached);
                    Console.WriteLine("cached / looked up: {0:F3}", cached / uncached);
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
