// A registered host's frame once its update interval has passed and its row stays the same: the row is rebuilt
// and compared every frame. With the local addresses kept for a second (the engine's way) against asking the
// system's interface list (getifaddrs, a netlink socket and its round trips) at every build, the plain reading.
// Both run the real getifaddrs; the counters give the interface queries per frame, and the two times their ratio.

#include "Runtime/Network/MasterServerInterface.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Network/NetworkKit/NetworkKitMemoryTransport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Tools/NetworkServices/MasterServer.h"

#include <benchmark/benchmark.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <string>

namespace
{
    int s_InterfaceQueries = 0;

    /// The system's interface list, counted.
    bool CountedSystemInterfaces(std::vector<NetworkUtility::InterfaceEntry>& entries)
    {
        ++s_InterfaceQueries;
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0)
            return false;
        for (ifaddrs* at = list; at != nullptr; at = at->ifa_next)
        {
            NetworkUtility::InterfaceEntry entry;
            entry.name = at->ifa_name != nullptr ? at->ifa_name : "";
            entry.hasAddress = at->ifa_addr != nullptr;
            entry.up = (at->ifa_flags & IFF_UP) != 0;
            entry.ipv4 = entry.hasAddress && at->ifa_addr->sa_family == AF_INET;
            if (entry.ipv4)
                entry.address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr.s_addr;
            entries.push_back(entry);
        }
        freeifaddrs(list);
        return true;
    }

    void RegisteredHostFrame(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        NetworkUtility::SetInterfaceListerForTests(CountedSystemInterfaces);
        NetworkKit::MemoryWire wire;
        NetworkServices::MasterServer master(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.9")));
        master.Start(23466, std::string());
        NetworkManager* manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
        manager->UsePeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.1")));
        manager->SetMessageSink([](const MessageIdentifier&, int32_t, bool) {});
        SetGameManager(ManagerSlot::kNetworkManager, manager);
        auto* msi = ObjectTest::Create<MasterServerInterface>(MasterServerInterface::kClassID);
        SetGameManager(ManagerSlot::kMasterServerInterface, msi);
        msi->UseQueryPeer(std::make_unique<NetworkKit::Peer>(wire.MakeTransport("10.0.0.2")));
        msi->SetMessageSink([](const MessageIdentifier&, int32_t) {});
        msi->SetClockForTests([&wire] { return static_cast<int64_t>(wire.NowMS()) + 1000000000; });
        msi->SetAddressQueryIntervalForTests(state.range(0));
        msi->GetAddress().FromString("10.0.0.9:23466");
        manager->InitializeServer(8, 7000, false);
        msi->RegisterHost("fenra-test", "Room 1", "");
        // Past the update interval with nothing changed: every frame from here rebuilds the row.
        for (int frame = 0; frame < 700; ++frame)
        {
            wire.Advance(16);
            manager->Update();
            msi->Update();
            master.Update();
        }
        const int queriesBefore = s_InterfaceQueries;
        const int buildsBefore = msi->GetRowBuildCountForTests();
        int64_t frames = 0;
        for (auto _ : state)
        {
            wire.Advance(16);
            msi->Update();
            ++frames;
        }
        state.counters["interface queries per frame"] =
            static_cast<double>(s_InterfaceQueries - queriesBefore) / static_cast<double>(frames);
        state.counters["row builds per frame"] =
            static_cast<double>(msi->GetRowBuildCountForTests() - buildsBefore) / static_cast<double>(frames);
        if (master.GetRowUpdateCount() != 1)
            state.SkipWithError("the unchanged row was sent again");
        SetGameManager(ManagerSlot::kMasterServerInterface, nullptr);
        SetGameManager(ManagerSlot::kNetworkManager, nullptr);
        DestroyObjectImmediate(msi);
        DestroyObjectImmediate(manager);
        NetworkUtility::SetInterfaceListerForTests(nullptr);
    }
} // namespace

// Argument: how long the addresses are kept, in ms (0: the plain reading).
BENCHMARK(RegisteredHostFrame)->Arg(1000)->Arg(0);
